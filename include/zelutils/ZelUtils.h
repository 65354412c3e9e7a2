// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// libzelutils: display texts for the connectivity service's protocol
// enumerations, little-endian field readers and printf-style diagnostics.
#ifndef ZELUTILS_ZELUTILS_H
#define ZELUTILS_ZELUTILS_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
#include <map>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define ZELUTILS_EXPORT __attribute__((visibility("default")))
#define ZELUTILS_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define ZELUTILS_EXPORT
#define ZELUTILS_PRINTF(fmt_index, first_arg)
#endif

// Every enumeration has a fixed 32-bit signed underlying type in C++, so any
// int32_t value converted to one of them is a valid value and may be looked
// up. C before C23 cannot fix the type: there each enumeration is a typedef
// of a plain enum, whose constants are ints of the same values. The C++
// spelling is what the library was built with, so it must stay: the lookups'
// mangled names and the tables' types depend on it.
#ifdef __cplusplus
#define ZELUTILS_ENUM_BASE : int32_t
#else
#define ZELUTILS_ENUM_BASE
#endif

// Commands, each a request or a notification.
enum zel_cmd_enum_type ZELUTILS_ENUM_BASE {
  ZEL_REQUEST_INIT_CMD = 1,
  ZEL_REQUEST_REG_ROLE_CMD = 2,
  ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD = 3,
  ZEL_REQUEST_CONFIRM_NW_CMD = 4,
  ZEL_REQUEST_DEREG_ROLE_CMD = 5,
  ZEL_REQUEST_REG_NOTIFICATIONS_CMD = 6,
  ZEL_REQUEST_UPDATE_BATTERY_INFO_CMD = 7,
  ZEL_REQUEST_UPDATE_WLAN_INFO_CMD = 8,
  ZEL_REQUEST_UPDATE_WWAN_INFO_CMD = 9,
  ZEL_NOTIFY_RAT_CONNECT_STATUS_CMD = 10,
  ZEL_NOTIFY_DEFAULT_NW_PREF_CMD = 11,
  ZEL_REQUEST_UPDATE_WLAN_SCAN_RESULTS_CMD = 12,
  ZEL_NOTIFY_SENSOR_EVENT_CMD = 13,
  ZEL_REQUEST_CONFIG_IPROUTE2_CMD = 14,
  ZEL_NOTIFY_TIMER_EXPIRED_CMD = 15,
  ZEL_REQUEST_START_FMC_CMD = 16,
  ZEL_REQUEST_STOP_FMC_CMD = 17,
  ZEL_REQUEST_UPDATE_WWAN_DORMANCY_INFO_CMD = 18,
  ZEL_REQUEST_UPDATE_DEFAULT_NETWORK_INFO_CMD = 19,
  ZEL_NOTIFY_SOCKET_CLOSED_CMD = 20,
  ZEL_NOTIFY_ICD_RESULT = 21,
  ZEL_NOTIFY_NSRM_STATE_CMD = 22,
  ZEL_NOTIFY_APP_INFO_LIST_CMD = 23,
  ZEL_NOTIFY_WLAN_CONNECTIVITY_UP_CMD = 24,
  ZEL_NOTIFY_JRTT_RESULT = 25,
  ZEL_NOTIFY_BQE_POST_RESULT = 26,
  ZEL_NOTIFY_ICD_HTTP_RESULT = 27,
  ZEL_REQUEST_VENDOR_CMD = 28
};

// Messages: responses, requests to bring a RAT up or down, notifications.
enum zel_msg_enum_type ZELUTILS_ENUM_BASE {
  ZEL_RESPONSE_REG_ROLE_MSG = 1,
  ZEL_RESPONSE_GET_COMPATIBLE_NWS_MSG = 2,
  ZEL_RESPONSE_CONFIRM_NW_MSG = 3,
  ZEL_RESPONSE_DEREG_ROLE_MSG = 4,
  ZEL_REQUEST_BRING_RAT_DOWN_MSG = 5,
  ZEL_REQUEST_BRING_RAT_UP_MSG = 6,
  ZEL_NOTIFY_MORE_PREFERED_RAT_AVAIL_MSG = 7,
  ZEL_NOTIFY_RAT_LOST_MSG = 8,
  ZEL_REQUEST_START_SCAN_WLAN_MSG = 9,
  ZEL_NOTIFY_INFLIGHT_STATUS_MSG = 10,
  ZEL_NOTIFY_FMC_STATUS_MSG = 11,
  ZEL_NOTIFY_HOST_ROUTING_IP_MSG = 12,
  ZEL_NOTIFY_VENDOR_MSG = 13,
  ZEL_NOTIFY_DISALLOWED_AP_MSG = 14,
  ZEL_REQUEST_START_ACTIVE_PROBE = 15,
  ZEL_REQUEST_SET_DEFAULT_ROUTE_MSG = 16,
  ZEL_REQUEST_START_ICD = 17,
  ZEL_REQUEST_GET_APP_INFO_LIST = 18,
  ZEL_NOTIFY_DNS_PRIORITY_CMD = 19,
  ZEL_REQUEST_STOP_ACTIVE_PROBE = 20,
  ZEL_NOTIFY_ACCESS_DENIED = 21,
  ZEL_REQUEST_POST_BQE_RESULTS = 22
};

// State of a network connection.
enum zel_network_state_enum_type ZELUTILS_ENUM_BASE {
  ZEL_NW_STATE_CONNECTING = 0,
  ZEL_NW_STATE_CONNECTED = 1,
  ZEL_NW_STATE_SUSPENDED = 2,
  ZEL_NW_STATE_DISCONNECTING = 3,
  ZEL_NW_STATE_DISCONNECTED = 4,
  ZEL_NW_STATE_UNKNOWN_OR_INVALID = 5
};

// Radio access technology.
enum zel_rat_type ZELUTILS_ENUM_BASE {
  ZEL_RAT_WWAN = 0,
  ZEL_RAT_WLAN = 1,
  ZEL_RAT_ANY = 2,
  ZEL_RAT_NONE = 3,
  ZEL_RAT_INVALID = 4
};

// Cellular or WLAN technology under a RAT; 16 to 19 are unassigned.
enum zel_rat_subtype ZELUTILS_ENUM_BASE {
  ZEL_RAT_SUBTYPE_UNKNOWN = 0,
  ZEL_RAT_SUBTYPE_GPRS = 1,
  ZEL_RAT_SUBTYPE_EDGE = 2,
  ZEL_RAT_SUBTYPE_UMTS = 3,
  ZEL_RAT_SUBTYPE_CDMA = 4,
  ZEL_RAT_SUBTYPE_EVDO_0 = 5,
  ZEL_RAT_SUBTYPE_EVDO_A = 6,
  ZEL_RAT_SUBTYPE_1XRTT = 7,
  ZEL_RAT_SUBTYPE_HSDPA = 8,
  ZEL_RAT_SUBTYPE_HSUPA = 9,
  ZEL_RAT_SUBTYPE_HSPA = 10,
  ZEL_RAT_SUBTYPE_IDEN = 11,
  ZEL_RAT_SUBTYPE_EVDO_B = 12,
  ZEL_RAT_SUBTYPE_LTE = 13,
  ZEL_RAT_SUBTYPE_EHRPD = 14,
  ZEL_RAT_SUBTYPE_HSPAP = 15,
  ZEL_RAT_SUBTYPE_WLAN_B = 20,
  ZEL_RAT_SUBTYPE_WLAN_G = 21
};

// Return codes: negative values are failures, positive ones success.
enum ZelRetType ZELUTILS_ENUM_BASE {
  ZEL_RET_ERR_READING_FILE_STAT = -11,
  ZEL_RET_PARSER_NO_MATCH = -10,
  ZEL_RET_PARSER_VALIDATION_FAIL = -9,
  ZEL_RET_PARSER_TRAVERSE_FAIL = -8,
  ZEL_RET_PARSER_PARSE_FAIL = -7,
  ZEL_RET_ERR_OPENING_FILE = -6,
  ZEL_RET_INVALID_DATA = -5,
  ZEL_RET_OUT_OF_MEM = -4,
  ZEL_RET_ALREADY_EXISTS = -3,
  ZEL_RET_NOT_ALLOWED_NOW = -2,
  ZEL_RET_ERROR = -1,
  ZEL_RET_OK = 1,
  ZEL_RET_PARSER_MATCH = 2
};

#undef ZELUTILS_ENUM_BASE

#ifndef __cplusplus
typedef enum zel_cmd_enum_type zel_cmd_enum_type;
typedef enum zel_msg_enum_type zel_msg_enum_type;
typedef enum zel_network_state_enum_type zel_network_state_enum_type;
typedef enum zel_rat_type zel_rat_type;
typedef enum zel_rat_subtype zel_rat_subtype;
typedef enum ZelRetType ZelRetType;
#endif

#ifdef __cplusplus
// Static-only utility class. Display texts are static constants: callers
// never free or modify them, and may keep them while the library is loaded.
class ZELUTILS_EXPORT ZelUtils {
 public:
  // Fills the six tables. Optional, safe from any number of threads at once;
  // calls after the first change nothing.
  static void init();

  // Display text of a value; EMPTY_STRING (never null) for a value without
  // one, after formatting a diagnostic. Fills the tables on first use.
  static const char* getZelCmdStr(zel_cmd_enum_type value);
  static const char* getZelMsgStr(zel_msg_enum_type value);
  static const char* getZelNwStateStr(zel_network_state_enum_type value);
  static const char* getZelRatStr(zel_rat_type value);
  static const char* getZelRatSubTypeStr(zel_rat_subtype value);
  static const char* getZelRetTypeStr(ZelRetType value);

  // Little-endian field at any alignment; 4 (or 2) bytes must be readable.
  // A null pointer gives 0 after formatting a diagnostic.
  static uint32_t getUint32(const uint8_t* bytes);
  static uint16_t getUint16(const uint8_t* bytes);

  // The tables behind the lookups: empty until the first lookup or init(),
  // then read-only while the library stays loaded.
  static std::map<zel_cmd_enum_type, const char* const> cmd;
  static std::map<zel_msg_enum_type, const char* const> msg;
  static std::map<zel_network_state_enum_type, const char* const> netState;
  static std::map<zel_rat_type, const char* const> ratType;
  static std::map<zel_rat_subtype, const char* const> ratSubtype;
  static std::map<ZelRetType, const char* const> retType;

  // True until the tables have been filled.
  static bool isInitNeeded;

  // Zero-length string returned by every lookup miss.
  static const char* const EMPTY_STRING;
};

#endif  // __cplusplus

#ifdef __cplusplus
extern "C" {
#endif

// Formats printf-style into dest, at most capacity - 1 characters plus a NUL.
// A null dest or a capacity <= 0 writes nothing; a formatting error (or a null
// format) leaves dest as an empty string.
ZELUTILS_EXPORT void tzel_format_log_msg(char* dest, int32_t capacity, const char* format, ...)
    ZELUTILS_PRINTF(3, 4);

// The same with the arguments of a variadic caller, for a logging wrapper of
// one's own; args is used up as vsnprintf uses it. The wrapper should carry
// ZELUTILS_PRINTF(N, N + 1) itself, so that its callers' arguments are checked
// (-Wsuggest-attribute=format says when it lacks it). Since 1.2.0, in the
// version node ZELUTILS_1.2.
ZELUTILS_EXPORT void tzel_vformat_log_msg(char* dest, int32_t capacity, const char* format,
                                          va_list args) ZELUTILS_PRINTF(3, 0);

#ifdef __cplusplus
}
#endif

#endif  // ZELUTILS_ZELUTILS_H
