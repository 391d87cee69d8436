// tex2svg [--display|--inline] [--size PX] 'TEX'
// Typesets one formula: the SVG goes to standard output, "width=.. height=.. depth=.." (px at
// the requested size) to standard error. On an error it prints the message and exits 1.
#include <mathtex/mathtex.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

int usage() {
    std::fprintf(stderr, "usage: tex2svg [--display|--inline] [--size PX] 'TEX'\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    mathtex::Style style = mathtex::Style::Display;
    float size = 12;
    const char* tex = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--display") {
            style = mathtex::Style::Display;
        } else if (arg == "--inline") {
            style = mathtex::Style::Text;
        } else if (arg == "--size" && i + 1 < argc) {
            char* end = nullptr;
            size = std::strtof(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(size > 0))
                return usage();
        } else if (tex == nullptr && !(arg.starts_with("--") && arg.size() > 2)) {
            tex = argv[i];
        } else {
            return usage();
        }
    }
    if (tex == nullptr)
        return usage();

    auto font = mathtex::load_math_font();
    if (!font) {
        std::fprintf(stderr, "tex2svg: %s\n", font.error().message.c_str());
        return 1;
    }
    mathtex::LayoutOptions options;
    options.base_size = size;
    auto svg = mathtex::render(tex, style, **font, options);
    if (!svg) {
        std::fprintf(stderr, "tex2svg: %s (at byte %zu)\n", svg.error().message.c_str(),
                     svg.error().position);
        return 1;
    }
    std::fwrite(svg->svg.data(), 1, svg->svg.size(), stdout);
    std::fputc('\n', stdout);
    std::fprintf(stderr, "width=%g height=%g depth=%g\n", svg->width, svg->height, svg->depth);
    return 0;
}
