// The whole render path: preamble, every parser, layout (Graphviz included) and SVG writing,
// on arbitrary text in both themes. Needs a QGuiApplication for font metrics; the offscreen
// platform is enough.
#include <mermaid/mermaid.h>

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

QGuiApplication* g_app = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the life of the process: libFuzzer exits without returning here.
    g_app = new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (mermaid::Theme theme : {mermaid::Theme::Default, mermaid::Theme::Dark}) {
        mermaid::RenderOptions options;
        options.theme = theme;
        mermaid::Result result = mermaid::render(text, options);
        // An error must say what went wrong; an SVG must at least be an SVG element.
        if (result.ok() ? result.svg().find("<svg") == std::string::npos
                        : result.error().message.empty())
            std::abort();
    }
    return 0;
}

// Graphviz, fontconfig and Qt keep allocations for the life of the process; only leaks of our
// own code are findings.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgvc.so\n"
           "leak:libcgraph.so\n"
           "leak:libcdt.so\n"
           "leak:libgvplugin\n"
           "leak:libfontconfig.so\n"
           "leak:libQt6Core.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libglib-2.0.so\n";
}
