// Runs under wine: checks the Windows start-language, appearance and watch code against the
// real Win32 calls. Usage: wine_check <command> [expected]; exit status 0 when it holds.

#include <platform/platform.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <optional>

namespace {

// Lies under HKEY_CURRENT_USER, so writing it changes only the current user's setting.
constexpr const wchar_t* kPersonalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// These spellings are also what the start-language command expects as its argument, since the two
// are compared as strings.
const char* name_of(platform::StartLanguage language) {
    return language == platform::StartLanguage::Chinese ? "Chinese" : "English";
}

int check_langid_rule() {
    struct Case {
        std::uint16_t langid;
        platform::StartLanguage expected;
    };
    const Case cases[] = {
        {0x0804, platform::StartLanguage::Chinese}, // Simplified, PRC
        {0x0404, platform::StartLanguage::Chinese}, // Traditional, Taiwan
        {0x0C04, platform::StartLanguage::Chinese}, // Hong Kong
        {0x1004, platform::StartLanguage::Chinese}, // Singapore
        {0x7C04, platform::StartLanguage::Chinese}, // Traditional, neutral
        {0x0409, platform::StartLanguage::English},
        {0x0411, platform::StartLanguage::English}, // Japanese
        {0x0412, platform::StartLanguage::English}, // Korean
        {0x0000, platform::StartLanguage::English},
        {0x0404 | 0x0400, platform::StartLanguage::Chinese}, // sublanguage bits are ignored
    };
    int failures = 0;
    // Goes on after a mismatch, so a single run prints every wrong row before the status is
    // returned.
    for (const Case& c : cases) {
        const auto got = platform::language_from_langid(c.langid);
        if (got != c.expected) {
            std::printf("langid 0x%04X: got %s, expected %s\n", c.langid, name_of(got),
                        name_of(c.expected));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

// Prints the raw id beside the answer, so a mismatch shows whether the system setting or the rule
// was unexpected.
int check_start_language(const char* expected) {
    const auto got = platform::start_language();
    std::printf("GetUserDefaultUILanguage 0x%04X -> %s\n", GetUserDefaultUILanguage(),
                name_of(got));
    return std::strcmp(name_of(got), expected) == 0 ? 0 : 1;
}

// The expected argument is 1 for dark and 0 for light.
int check_dark(const char* expected) {
    const bool dark = platform::system_prefers_dark();
    std::printf("system_prefers_dark -> %d\n", dark ? 1 : 0);
    return (dark ? 1 : 0) == std::atoi(expected) ? 0 : 1;
}

// The value has the opposite sense to the dark flag: 1 means light and 0 means dark. Returns false
// if the key cannot be opened or written.
bool set_apps_use_light_theme(DWORD value) {
    HKEY key = nullptr;
    // Opens the key, or creates it where it does not exist yet.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG status = RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&value), sizeof value);
    // Closed before the status is looked at, so the handle is released on failure too.
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Flips the value twice and expects one notification per flip, with the new flag.
int check_watch() {
    // Puts the setting in a known light state before the watch begins; otherwise the first write
    // below might change nothing and bring no notification.
    if (!set_apps_use_light_theme(1)) {
        std::printf("cannot write the Personalize key\n");
        return 1;
    }
    // The callback uses these four by reference. They are declared before watch, so they are
    // destroyed after it.
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<bool> last;
    int calls = 0;
    auto watch = platform::watch_system_appearance([&](bool dark) {
        // Guards last and calls, which the waiting code below reads under the same mutex.
        std::lock_guard lock(mutex);
        last = dark;
        ++calls;
        arrived.notify_all();
    });
    if (!watch.active()) {
        std::printf("watch is not active\n");
        return 1;
    }
    // count is the total since the watch began, not the number for this step.
    const auto expect = [&](DWORD value, bool dark, int count) {
        if (!set_apps_use_light_theme(value)) {
            return false;
        }
        std::unique_lock lock(mutex);
        // The predicate is tested before sleeping, so a notification that came before the lock was
        // taken is not lost. After 10 seconds the wait gives up and the check below fails.
        arrived.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= count; });
        std::printf("after AppsUseLightTheme=%lu: calls %d, dark %d\n",
                    static_cast<unsigned long>(value), calls, last.value_or(false) ? 1 : 0);
        // The wait accepts count or more, but this demands exactly count, so an extra notification
        // already received is a failure.
        return calls == count && last == dark;
    };
    // Writing 0 must report dark as call 1, then writing 1 must report light as call 2. The second
    // step is skipped if the first fails.
    return expect(0, true, 1) && expect(1, false, 2) ? 0 : 1;
}

// Shows the dialog, in English or in Chinese, and prints the chosen path (or "(none)") and
// whether the working folder stayed where it was.
int show_dialog(bool chinese) {
    wchar_t before[MAX_PATH] = {};
    wchar_t after[MAX_PATH] = {};
    // Taken before the dialog opens, because a Windows file dialog can change the process's
    // working folder.
    GetCurrentDirectoryW(MAX_PATH, before);
    const platform::OpenFileDialogTexts english{"Open a Markdown file", "Markdown files",
                                                "All files"};
    const platform::OpenFileDialogTexts chinese_texts{"打开 Markdown 文件", "Markdown 文件",
                                                      "所有文件"};
    const auto path = platform::show_open_file_dialog(chinese ? chinese_texts : english);
    GetCurrentDirectoryW(MAX_PATH, after);
    std::printf("%s\n", path ? path->string().c_str() : "(none)");
    std::printf("working folder %s\n", std::wcscmp(before, after) == 0 ? "kept" : "changed");
    // The outcome is in the two printed lines; the status is 0 even if nothing was chosen or the
    // folder changed.
    return 0;
}

} // namespace

// Status 2 means wrong usage, which callers can tell from 1, a check that did not hold.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: wine_check rules|start-language NAME|dark 0|1|watch|dialog [zh]\n");
        return 2;
    }
    const char* command = argv[1];
    // The second argument is the expected value for the checks, but selects the language for the
    // dialog command.
    const char* expected = argc > 2 ? argv[2] : "";
    if (std::strcmp(command, "rules") == 0) {
        return check_langid_rule();
    }
    if (std::strcmp(command, "start-language") == 0) {
        return check_start_language(expected);
    }
    if (std::strcmp(command, "dark") == 0) {
        return check_dark(expected);
    }
    if (std::strcmp(command, "watch") == 0) {
        return check_watch();
    }
    if (std::strcmp(command, "dialog") == 0) {
        // Needs a desktop: scripts/wine-check drives it under Xvfb with xdotool.
        return show_dialog(std::strcmp(expected, "zh") == 0);
    }
    std::printf("unknown command %s\n", command);
    return 2;
}
