/*
 * Creates a test file from its shown path, making the folders above it first.
 */
#include "shown_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "utils/platform/paths.h"

namespace test_support {

void write_shown(const std::string& shown, std::string_view bytes)
{
    const std::wstring native = utils::platform::native_path(shown).native();
    for (std::size_t separator = native.find(L'\\', 3); separator != std::wstring::npos;
         separator = native.find(L'\\', separator + 1)) {
        const std::wstring folder = native.substr(0, separator);
        // The result is ignored because the folder may already exist; if one is really missing,
        // CreateFileW fails.
        if (folder.size() > 3 && folder.back() != L'?' && folder.back() != L':')
            CreateDirectoryW(folder.c_str(), nullptr);
    }
    HANDLE file = CreateFileW(native.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << shown << ": error " << GetLastError();
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

}  // namespace test_support
