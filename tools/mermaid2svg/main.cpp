// mermaid2svg [--dark] FILE: renders a Mermaid diagram to SVG on standard output.
#include <mermaid/mermaid.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

// Only the SVG goes to standard output and messages go to standard error, so the output can be
// piped. The exit status is 2 for wrong arguments and 1 when the file can't be read or the diagram
// can't be rendered.
int main(int argc, char** argv) {
    // Fonts need a GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    bool dark = false;
    const char* path = nullptr;
    // Takes exactly one path: a second plain argument, or an unknown one starting with two dashes,
    // ends in the usage message.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--dark")
            dark = true;
        else if (!path && !arg.starts_with("--"))
            path = argv[i];
        else {
            std::cerr << "usage: mermaid2svg [--dark] FILE\n";
            return 2;
        }
    }
    if (!path) {
        std::cerr << "usage: mermaid2svg [--dark] FILE\n";
        return 2;
    }
    // Binary mode keeps line ends as they are in the file, on Windows too.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "mermaid2svg: cannot read " << path << "\n";
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();

    mermaid::RenderOptions options;
    options.theme = dark ? mermaid::dark_theme() : mermaid::default_theme();
    options.layout = mermaid::default_layout_options();
    mermaid::Result result = mermaid::render(text.str(), options);
    if (!result) {
        std::cerr << result.error().message << "\n";
        return 1;
    }
    // Written by length, with no line feed added after the SVG.
    std::fwrite(result.svg().data(), 1, result.svg().size(), stdout);
    return 0;
}
