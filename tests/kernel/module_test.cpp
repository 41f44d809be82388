// Libraries by name beside the program, procedures in them, and module paths as
// the device shows them.
#include "kernel_test_support.h"

namespace {

// Builds the string from the returned length, so a call that returns 0 yields an empty path and
// fails the comparison in the caller.
WideString ModulePath(HMODULE module) {
  WCHAR buffer[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
  return WideString(buffer, length);
}

// The bare name, the name with extension, another letter case and another folder must all end at
// the same file, which the one expected module path proves.
TEST(KernelModules, ALibraryIsLoadedByNameFromBesideTheProgram) {
  for (LPCWSTR name : {u"kernel_test_library", u"kernel_test_library.dll", u"Kernel_Test_Library.DLL",
                       u"\\Windows\\kernel_test_library.dll"}) {
    HINSTANCE library = LoadLibraryW(name);
    ASSERT_NE(library, nullptr) << WideToUtf8(name);
    // The lookup works with the plain name because the library exports it as extern "C". The
    // pointer type has to match that function's signature.
    auto answer = reinterpret_cast<int (*)()>(GetProcAddressW(library, u"KernelTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(ModulePath(library), u"\\Program Files\\Quorix\\kernel_test_library.dll");
    EXPECT_EQ(GetModuleHandleW(u"kernel_test_library"), library);

    // Clears the last error first, so a code left by an earlier call cannot satisfy the check.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetProcAddressW(library, u"NoSuchProcedure"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(library));
  }
}

// Parent folders, an empty name and a "lib" prefix must fail with the same code as a name that
// does not exist.
TEST(KernelModules, AnUnknownLibraryFailsCleanly) {
  for (LPCWSTR name : {u"quorix_no_such_library", u"..", u"../../quorix_no_such_library", u"", u"libkernel_test_library"}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibraryW(name), nullptr) << WideToUtf8(name);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << WideToUtf8(name);
  }
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetModuleHandleW(u"quorix_no_such_library"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // An invented handle must be refused by both calls.
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1234)));
  EXPECT_EQ(GetProcAddressW(reinterpret_cast<HMODULE>(0x1234), u"KernelTestAnswer"), nullptr);
}

TEST(KernelModules, TheProgramIsInstalledInTheSuiteFolder) {
  HMODULE self = GetModuleHandleW(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(ModulePath(nullptr), u"\\Program Files\\Quorix\\kernel_tests.exe");
  EXPECT_EQ(ModulePath(self), u"\\Program Files\\Quorix\\kernel_tests.exe");
  EXPECT_EQ(GetModuleHandleW(u"kernel_tests.exe"), self);

  // Eight units hold seven characters and the terminator, hence "\Progra". On truncation the call
  // returns the buffer size, 8, and not the 7 characters stored.
  WCHAR small[8] = {};
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u) << "truncated";
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WideString(small), u"\\Progra");
}

}  // namespace
