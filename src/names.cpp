// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include <stdio.h>
#include <stdlib.h>

#include <mutex>

#include <zelutils/ZelUtils.h>

#include "diagnostic.h"
#include "kinds.h"

// Constructed empty at load, in the order of src/kinds.h, and destroyed in
// reverse at unload. (A kind listed there needs its declaration in the header.)
#define ZELUTILS_DEFINE_TABLE(name, Enum, lookup, table) \
  std::map<Enum, const char* const> ZelUtils::table;
ZELUTILS_KINDS(ZELUTILS_DEFINE_TABLE)
#undef ZELUTILS_DEFINE_TABLE

bool ZelUtils::isInitNeeded = true;
const char* const ZelUtils::EMPTY_STRING = "";

namespace {

// Each kind's rows are TABLERows, after the kind's table in src/kinds.h: the
// fill and the lookups below are written once, for every kind listed there.
template <typename Enum>
struct NameRow {
  Enum value;
  const char* text;
};

const NameRow<zel_cmd_enum_type> cmdRows[] = {
    {ZEL_REQUEST_INIT_CMD, "ZEL_REQUEST_INIT_CMD"},
    {ZEL_REQUEST_REG_ROLE_CMD, "ZEL_REQUEST_REG_ROLE_CMD"},
    {ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD, "ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD"},
    {ZEL_REQUEST_CONFIRM_NW_CMD, "ZEL_REQUEST_CONFIRM_NW_CMD"},
    {ZEL_REQUEST_DEREG_ROLE_CMD, "ZEL_REQUEST_DEREG_ROLE_CMD"},
    {ZEL_REQUEST_REG_NOTIFICATIONS_CMD, "ZEL_REQUEST_REG_NOTIFICATIONS_CMD"},
    {ZEL_REQUEST_UPDATE_BATTERY_INFO_CMD, "ZEL_REQUEST_UPDATE_BATTERY_INFO_CMD"},
    {ZEL_REQUEST_UPDATE_WLAN_INFO_CMD, "ZEL_REQUEST_UPDATE_WLAN_INFO_CMD"},
    {ZEL_REQUEST_UPDATE_WWAN_INFO_CMD, "ZEL_REQUEST_UPDATE_WWAN_INFO_CMD"},
    {ZEL_NOTIFY_RAT_CONNECT_STATUS_CMD, "ZEL_NOTIFY_RAT_CONNECT_STATUS_CMD"},
    {ZEL_NOTIFY_DEFAULT_NW_PREF_CMD, "ZEL_NOTIFY_DEFAULT_NW_PREF_CMD"},
    {ZEL_REQUEST_UPDATE_WLAN_SCAN_RESULTS_CMD, "ZEL_REQUEST_UPDATE_WLAN_SCAN_RESULTS_CMD"},
    {ZEL_NOTIFY_SENSOR_EVENT_CMD, "ZEL_NOTIFY_SENSOR_EVENT_CMD"},
    {ZEL_REQUEST_CONFIG_IPROUTE2_CMD, "ZEL_REQUEST_CONFIG_IPROUTE2_CMD"},
    {ZEL_NOTIFY_TIMER_EXPIRED_CMD, "ZEL_NOTIFY_TIMER_EXPIRED_CMD"},
    {ZEL_REQUEST_START_FMC_CMD, "ZEL_REQUEST_START_FMC_CMD"},
    {ZEL_REQUEST_STOP_FMC_CMD, "ZEL_REQUEST_STOP_FMC_CMD"},
    {ZEL_REQUEST_UPDATE_WWAN_DORMANCY_INFO_CMD, "ZEL_REQUEST_UPDATE_WWAN_DORMANCY_INFO_CMD"},
    {ZEL_REQUEST_UPDATE_DEFAULT_NETWORK_INFO_CMD, "ZEL_REQUEST_UPDATE_DEFAULT_NETWORK_INFO_CMD"},
    {ZEL_NOTIFY_SOCKET_CLOSED_CMD, "ZEL_NOTIFY_SOCKET_CLOSED_CMD"},
    {ZEL_NOTIFY_ICD_RESULT, "ZEL_NOTIFY_ICD_RESULT"},
    {ZEL_NOTIFY_NSRM_STATE_CMD, "ZEL_NOTIFY_NSRM_STATE_CMD"},
    {ZEL_NOTIFY_APP_INFO_LIST_CMD, "ZEL_NOTIFY_APP_INFO_LIST_CMD"},
    {ZEL_NOTIFY_WLAN_CONNECTIVITY_UP_CMD, "ZEL_NOTIFY_WLAN_CONNECTIVITY_UP_CMD"},
    {ZEL_NOTIFY_JRTT_RESULT, "ZEL_NOTIFY_JRTT_RESULT"},
    {ZEL_NOTIFY_BQE_POST_RESULT, "ZEL_NOTIFY_BQE_POST_RESULT"},
    {ZEL_NOTIFY_ICD_HTTP_RESULT, "ZEL_NOTIFY_ICD_HTTP_RESULT"},
    {ZEL_REQUEST_VENDOR_CMD, "ZEL_REQUEST_VENDOR_CMD"},
};

const NameRow<zel_msg_enum_type> msgRows[] = {
    {ZEL_RESPONSE_REG_ROLE_MSG, "ZEL_RESPONSE_REG_ROLE_MSG"},
    {ZEL_RESPONSE_GET_COMPATIBLE_NWS_MSG, "ZEL_RESPONSE_GET_COMPATIBLE_NWS_MSG"},
    {ZEL_RESPONSE_CONFIRM_NW_MSG, "ZEL_RESPONSE_CONFIRM_NW_MSG"},
    {ZEL_RESPONSE_DEREG_ROLE_MSG, "ZEL_RESPONSE_DEREG_ROLE_MSG"},
    {ZEL_REQUEST_BRING_RAT_DOWN_MSG, "ZEL_REQUEST_BRING_RAT_DOWN_MSG"},
    {ZEL_REQUEST_BRING_RAT_UP_MSG, "ZEL_REQUEST_BRING_RAT_UP_MSG"},
    {ZEL_NOTIFY_MORE_PREFERED_RAT_AVAIL_MSG, "ZEL_NOTIFY_MORE_PREFERED_RAT_AVAIL_MSG"},
    {ZEL_NOTIFY_RAT_LOST_MSG, "ZEL_NOTIFY_RAT_LOST_MSG"},
    {ZEL_REQUEST_START_SCAN_WLAN_MSG, "ZEL_REQUEST_START_SCAN_WLAN_MSG"},
    {ZEL_NOTIFY_INFLIGHT_STATUS_MSG, "ZEL_NOTIFY_INFLIGHT_STATUS_MSG"},
    {ZEL_NOTIFY_FMC_STATUS_MSG, "ZEL_NOTIFY_FMC_STATUS_MSG"},
    {ZEL_NOTIFY_HOST_ROUTING_IP_MSG, "ZEL_NOTIFY_HOST_ROUTING_IP_MSG"},
    {ZEL_NOTIFY_VENDOR_MSG, "ZEL_NOTIFY_VENDOR_MSG"},
    {ZEL_NOTIFY_DISALLOWED_AP_MSG, "ZEL_NOTIFY_DISALLOWED_AP_MSG"},
    {ZEL_REQUEST_START_ACTIVE_PROBE, "ZEL_REQUEST_START_ACTIVE_PROBE"},
    {ZEL_REQUEST_SET_DEFAULT_ROUTE_MSG, "ZEL_REQUEST_SET_DEFAULT_ROUTE_MSG"},
    {ZEL_REQUEST_START_ICD, "ZEL_REQUEST_START_ICD"},
    {ZEL_REQUEST_GET_APP_INFO_LIST, "ZEL_REQUEST_GET_APP_INFO_LIST"},
    {ZEL_NOTIFY_DNS_PRIORITY_CMD, "ZEL_NOTIFY_DNS_PRIORITY_CMD"},
    {ZEL_REQUEST_STOP_ACTIVE_PROBE, "ZEL_REQUEST_STOP_ACTIVE_PROBE"},
    {ZEL_NOTIFY_ACCESS_DENIED, "ZEL_NOTIFY_ACCESS_DENIED"},
    {ZEL_REQUEST_POST_BQE_RESULTS, "ZEL_REQUEST_POST_BQE_RESULTS"},
};

const NameRow<zel_network_state_enum_type> netStateRows[] = {
    {ZEL_NW_STATE_CONNECTING, "connecting"},
    {ZEL_NW_STATE_CONNECTED, "connected"},
    {ZEL_NW_STATE_SUSPENDED, "suspended"},
    {ZEL_NW_STATE_DISCONNECTING, "disconnecting"},
    {ZEL_NW_STATE_DISCONNECTED, "disconnected"},
    {ZEL_NW_STATE_UNKNOWN_OR_INVALID, "unknown or invalid"},
};

const NameRow<zel_rat_type> ratTypeRows[] = {
    {ZEL_RAT_WWAN, "rat_wwan"}, {ZEL_RAT_WLAN, "rat_wlan"},       {ZEL_RAT_ANY, "rat_any"},
    {ZEL_RAT_NONE, "rat_none"}, {ZEL_RAT_INVALID, "rat_invalid"},
};

const NameRow<zel_rat_subtype> ratSubtypeRows[] = {
    {ZEL_RAT_SUBTYPE_UNKNOWN, "subtype_unknown"}, {ZEL_RAT_SUBTYPE_GPRS, "subtype_gprs"},
    {ZEL_RAT_SUBTYPE_EDGE, "subtype_edge"},       {ZEL_RAT_SUBTYPE_UMTS, "subtype_umts"},
    {ZEL_RAT_SUBTYPE_CDMA, "subtype_cdma"},       {ZEL_RAT_SUBTYPE_EVDO_0, "subtype_evdo_0"},
    {ZEL_RAT_SUBTYPE_EVDO_A, "subtype_evdo_a"},   {ZEL_RAT_SUBTYPE_1XRTT, "subtype_1xRTT"},
    {ZEL_RAT_SUBTYPE_HSDPA, "subtype_hsdpa"},     {ZEL_RAT_SUBTYPE_HSUPA, "subtype_hsupa"},
    {ZEL_RAT_SUBTYPE_HSPA, "subtype_hspa"},       {ZEL_RAT_SUBTYPE_IDEN, "subtype_iden"},
    {ZEL_RAT_SUBTYPE_EVDO_B, "subtype_evdo_b"},   {ZEL_RAT_SUBTYPE_LTE, "subtype_lte"},
    {ZEL_RAT_SUBTYPE_EHRPD, "subtype_ehrpd"},     {ZEL_RAT_SUBTYPE_HSPAP, "subtype_hspap"},
    {ZEL_RAT_SUBTYPE_WLAN_B, "subtype_wlan_b"},   {ZEL_RAT_SUBTYPE_WLAN_G, "subtype_wlan_g"},
};

const NameRow<ZelRetType> retTypeRows[] = {
    {ZEL_RET_ERR_READING_FILE_STAT, "ZEL_RET_ERR_READING_FILE_STAT"},
    {ZEL_RET_PARSER_NO_MATCH, "ZEL_RET_PARSER_NO_MATCH"},
    {ZEL_RET_PARSER_VALIDATION_FAIL, "ZEL_RET_PARSER_VALIDATION_FAIL"},
    {ZEL_RET_PARSER_TRAVERSE_FAIL, "ZEL_RET_PARSER_TRAVERSE_FAIL"},
    {ZEL_RET_PARSER_PARSE_FAIL, "ZEL_RET_PARSER_PARSE_FAIL"},
    {ZEL_RET_ERR_OPENING_FILE, "ZEL_RET_ERR_OPENING_FILE"},
    {ZEL_RET_INVALID_DATA, "ZEL_RET_INVALID_DATA"},
    {ZEL_RET_OUT_OF_MEM, "ZEL_RET_OUT_OF_MEM"},
    {ZEL_RET_ALREADY_EXISTS, "ZEL_RET_ALREADY_EXISTS"},
    {ZEL_RET_NOT_ALLOWED_NOW, "ZEL_RET_NOT_ALLOWED_NOW"},
    {ZEL_RET_ERROR, "ZEL_RET_ERROR"},
    {ZEL_RET_OK, "ZEL_RET_OK"},
    {ZEL_RET_PARSER_MATCH, "ZEL_RET_PARSER_MATCH"},
};

// Insert-if-absent: a row already present keeps its text.
template <typename Enum, size_t N>
void insertRows(std::map<Enum, const char* const>& table, const NameRow<Enum> (&rows)[N]) {
  for (const NameRow<Enum>& row : rows) table.insert({row.value, row.text});
}

void fillTables() {
  try {
    // A kind listed in src/kinds.h without its TABLERows array above fails here.
#define ZELUTILS_FILL_TABLE(name, Enum, lookup, table) insertRows(ZelUtils::table, table##Rows);
    ZELUTILS_KINDS(ZELUTILS_FILL_TABLE)
#undef ZELUTILS_FILL_TABLE
  } catch (...) {
    // Only a failed node allocation can throw here. catch (...) rather than
    // std::bad_alloc: built without RTTI, the library holds its own local copy
    // of bad_alloc's type_info, which libc++abi (matching by address) would
    // never match to the one operator new throws.
    puts("out of memory\n");
    exit(1);
  }
  // Published last: a reader that sees false also sees every row.
  __atomic_store_n(&ZelUtils::isInitNeeded, false, __ATOMIC_RELEASE);
}

std::once_flag gFillOnce;

// The lambda keeps call_once's instantiation local to this file: with a plain
// function reference libstdc++ emits a weak, exported helper, which only the
// version script would hide.
__attribute__((noinline, cold)) void fillOnce() {
  std::call_once(gFillOnce, [] { fillTables(); });
}

inline void ensureFilled() {
  // One acquire load on the hot path; call_once only until the fill is done.
  if (__builtin_expect(__atomic_load_n(&ZelUtils::isInitNeeded, __ATOMIC_ACQUIRE), 0)) fillOnce();
}

// Out of line, so a hit neither reserves the diagnostic buffer nor carries its code.
__attribute__((noinline, cold)) void reportMiss(const char* missFormat, int value) {
  char diagnostic[zelutils::kDiagnosticCapacity];
  diagnostic[0] = '\0';
  tzel_format_log_msg(diagnostic, sizeof diagnostic, missFormat, value);
  zelutils::emitDiagnostic(diagnostic);
}

template <typename Enum>
const char* lookupName(const std::map<Enum, const char* const>& table, Enum value,
                       const char* missFormat) {
  ensureFilled();
  const auto row = table.find(value);
  if (row != table.end()) return row->second;
  reportMiss(missFormat, static_cast<int>(value));
  return ZelUtils::EMPTY_STRING;
}

}  // namespace

void ZelUtils::init() { ensureFilled(); }

// The miss text of each lookup is its enumeration's name, "=", the value and
// " string value is not known".
#define ZELUTILS_DEFINE_LOOKUP(name, Enum, lookup, table)                   \
  const char* ZelUtils::lookup(Enum value) {                                \
    return lookupName(table, value, #Enum "=%d string value is not known"); \
  }
ZELUTILS_KINDS(ZELUTILS_DEFINE_LOOKUP)
#undef ZELUTILS_DEFINE_LOOKUP
