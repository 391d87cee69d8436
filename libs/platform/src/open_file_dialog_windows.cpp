// The open-file dialog on Windows: the Shell's IFileOpenDialog on this thread's own COM
// apartment, without an owner window.

#include <platform/open_file_dialog.h>

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include <string>

namespace platform {
namespace {

constexpr FILEOPENDIALOGOPTIONS kAddedOptions =
    FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST;
constexpr UINT kMarkdownFilterIndex = 1; // file type indices count from 1

std::wstring to_wide(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

// Releases a COM interface when it goes out of scope.
template <typename Interface>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (pointer_) {
            pointer_->Release();
        }
    }
    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    Interface** out() { return &pointer_; }

private:
    Interface* pointer_ = nullptr;
};

// Steps after the dialog exists; any failure ends the sequence with nothing.
std::optional<std::filesystem::path> run_dialog(IFileOpenDialog* dialog,
                                                const OpenFileDialogTexts& texts) {
    const std::wstring title = to_wide(texts.title);
    const std::wstring markdown_name = to_wide(texts.markdown_filter_name);
    const std::wstring markdown_pattern = L"*.md;*.markdown";
    const std::wstring all_files_name = to_wide(texts.all_files_filter_name);
    const std::wstring all_files_pattern = L"*.*";

    const COMDLG_FILTERSPEC file_types[2] = {
        {markdown_name.c_str(), markdown_pattern.c_str()},
        {all_files_name.c_str(), all_files_pattern.c_str()},
    };
    if (FAILED(dialog->SetFileTypes(2, file_types))) {
        return std::nullopt;
    }
    if (FAILED(dialog->SetFileTypeIndex(kMarkdownFilterIndex))) {
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options))) {
        return std::nullopt;
    }
    if (FAILED(dialog->SetOptions(options | kAddedOptions))) {
        return std::nullopt;
    }
    if (FAILED(dialog->SetTitle(title.c_str()))) {
        return std::nullopt;
    }
    // A cancel comes back as a failure code like any other.
    if (FAILED(dialog->Show(nullptr))) {
        return std::nullopt;
    }
    ComRef<IShellItem> item;
    if (FAILED(dialog->GetResult(item.out())) || !item.get()) {
        return std::nullopt;
    }
    PWSTR name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || !name) {
        return std::nullopt;
    }
    std::filesystem::path path(name);
    CoTaskMemFree(name);
    return path;
}

} // namespace

std::optional<std::filesystem::path> show_open_file_dialog(const OpenFileDialogTexts& texts) {
    // Balanced only when it succeeded, so a caller's apartment of another kind is left intact.
    const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::optional<std::filesystem::path> outcome;
    {
        ComRef<IFileOpenDialog> dialog;
        const HRESULT created =
            CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.out()));
        if (SUCCEEDED(created) && dialog.get()) {
            outcome = run_dialog(dialog.get(), texts);
        }
    }
    if (SUCCEEDED(initialized)) {
        CoUninitialize();
    }
    return outcome;
}

} // namespace platform
