// System appearance on Windows: the per-user AppsUseLightTheme value, watched for changes.

#include <platform/appearance.h>

#include <windows.h>

#include <future>
#include <thread>
#include <utility>

namespace platform {
namespace {

constexpr const wchar_t* kPersonalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kAppsUseLightTheme = L"AppsUseLightTheme";

// Nothing when the value is missing (older systems, a fresh profile): that means light.
std::optional<DWORD> read_apps_use_light_theme() {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_REG_DWORD,
                     nullptr, &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

} // namespace

bool system_prefers_dark() {
    return read_apps_use_light_theme() == DWORD{0};
}

namespace {

// What the watcher thread uses; shared so that the thread may outlive the watch when the
// watch is destroyed from inside its own callback.
struct WatchState {
    WatchState(HKEY key, HANDLE stop, HANDLE changed, std::function<void(bool dark)> on_change)
        : key(key)
        , stop(stop)
        , changed(changed)
        , on_change(std::move(on_change)) {}
    WatchState(const WatchState&) = delete;
    WatchState& operator=(const WatchState&) = delete;
    ~WatchState() {
        RegCloseKey(key);
        CloseHandle(changed);
        CloseHandle(stop);
    }

    bool stopped() const { return WaitForSingleObject(stop, 0) == WAIT_OBJECT_0; }

    // Arms the first notification before `ready` is set, so that no change made after the
    // watch was returned can be missed; then waits for changes or for the stop event.
    void run(std::promise<void>& ready) {
        bool armed = arm();
        last_dark = system_prefers_dark();
        ready.set_value();
        while (armed) {
            HANDLE handles[2] = {stop, changed};
            if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
                return;
            }
            armed = arm();
            const bool dark = system_prefers_dark();
            if (dark != last_dark && !stopped()) {
                last_dark = dark;
                on_change(dark);
            }
        }
    }

    bool arm() {
        return RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE) ==
               ERROR_SUCCESS;
    }

    HKEY key;
    HANDLE stop;
    HANDLE changed;
    std::function<void(bool dark)> on_change;
    bool last_dark = false;
};

} // namespace

class AppearanceWatch::Impl {
public:
    explicit Impl(std::shared_ptr<WatchState> state)
        : state_(std::move(state)) {
        std::promise<void> ready;
        std::future<void> armed = ready.get_future();
        thread_ = std::thread(
            [state = state_, ready = std::move(ready)]() mutable { state->run(ready); });
        armed.wait();
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    ~Impl() {
        SetEvent(state_->stop);
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }

private:
    std::shared_ptr<WatchState> state_;
    std::thread thread_;
};

AppearanceWatch::AppearanceWatch() = default;
AppearanceWatch::AppearanceWatch(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}
AppearanceWatch::AppearanceWatch(AppearanceWatch&&) noexcept = default;
AppearanceWatch& AppearanceWatch::operator=(AppearanceWatch&&) noexcept = default;
AppearanceWatch::~AppearanceWatch() = default;

AppearanceWatch watch_system_appearance(std::function<void(bool dark)> on_change) {
    if (!on_change) {
        return AppearanceWatch();
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, KEY_NOTIFY | KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return AppearanceWatch();
    }
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!stop || !changed) {
        if (stop) {
            CloseHandle(stop);
        }
        if (changed) {
            CloseHandle(changed);
        }
        RegCloseKey(key);
        return AppearanceWatch();
    }
    auto state = std::make_shared<WatchState>(key, stop, changed, std::move(on_change));
    return AppearanceWatch(std::make_unique<AppearanceWatch::Impl>(std::move(state)));
}

} // namespace platform
