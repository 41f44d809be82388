// System queries: the version and platform type the programs check, and the beep.
#include "kernel_test_support.h"

namespace {

TEST(KernelSystem, TheVersionIsAHandheldOne) {
  OSVERSIONINFOW info{};
  // The size must be filled in before the call; the zeroed structure below is refused for lacking
  // it.
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_CE);
  EXPECT_EQ(info.dwMajorVersion, 5u);

  OSVERSIONINFOW unsized{};
  EXPECT_FALSE(GetVersionExW(&unsized));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KernelSystem, ThePlatformTypeIsPocketPC) {
  WCHAR type[64] = {};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(type), type, 0));
  EXPECT_EQ(WideString(type), u"PocketPC");

  // The size is passed in bytes: "PocketPC" with its terminator takes 9 characters, 18 bytes, and
  // this buffer has 8.
  WCHAR tooSmall[4] = {};
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(tooSmall), tooSmall, 0));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(SystemParametersInfoW(0xFFFF, 0, type, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KernelSystem, MessageBeepNeverFails) {
  // The last value is none of the named beep types, and the call must still report success for it.
  for (UINT type : {MB_OK, MB_ICONEXCLAMATION, MB_ICONSTOP, 0xFFFFFFFFu}) EXPECT_TRUE(MessageBeep(type));
}

}  // namespace
