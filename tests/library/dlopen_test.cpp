// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Loads and unloads the library repeatedly, as a plugin host would. This
// binary does not link the library, so dlclose really unloads it.
#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>
#include <zelutils/ZelUtils.h>  // types only; nothing here links the library

namespace {

using MsgLookup = decltype(&ZelUtils::getZelMsgStr);

TEST(Dlopen, EachLoadStartsUnfilledAndUnloadsCleanly) {
  for (int cycle = 0; cycle < 20; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    void* library = dlopen(ZELUTILS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto* isInitNeeded = static_cast<bool*>(dlsym(library, "_ZN8ZelUtils12isInitNeededE"));
    auto getZelMsgStr = reinterpret_cast<MsgLookup>(
        dlsym(library, "_ZN8ZelUtils12getZelMsgStrE17zel_msg_enum_type"));
    ASSERT_NE(isInitNeeded, nullptr);
    ASSERT_NE(getZelMsgStr, nullptr);
    EXPECT_TRUE(*isInitNeeded);
    EXPECT_STREQ(getZelMsgStr(ZEL_REQUEST_BRING_RAT_UP_MSG), "ZEL_REQUEST_BRING_RAT_UP_MSG");
    EXPECT_STREQ(getZelMsgStr(static_cast<zel_msg_enum_type>(0)), "");
    EXPECT_FALSE(*isInitNeeded);
    ASSERT_EQ(dlclose(library), 0) << dlerror();
    EXPECT_EQ(dlopen(ZELUTILS_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the library stayed loaded after dlclose";
  }
}

}  // namespace
