// md2html: reads Markdown on stdin and writes HTML on stdout.
//
//   md2html [--raw-html] [--dump]
//
// The HTML is written from the block model that the Markdown view shows, so it shows what the
// view does: raw HTML as escaped text unless --raw-html passes it through. --dump writes the
// model's text dump instead. --batch reads NUL-separated documents and writes their HTML
// separated by NUL bytes, for the conformance test.

#include <mdview/html_writer.h>
#include <mdview/model.h>
#include <mdview/model_dump.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    mdview::HtmlOptions options;
    bool dump = false;
    bool batch = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--raw-html") {
            options.raw_html = true;
        } else if (arg == "--dump") {
            dump = true;
        } else if (arg == "--batch") {
            batch = true;
        } else {
            std::cerr << "usage: md2html [--raw-html] [--dump] [--batch] < in.md > out.html\n";
            return 2;
        }
    }
    std::ios::sync_with_stdio(false);
    const std::string input{std::istreambuf_iterator<char>(std::cin),
                            std::istreambuf_iterator<char>()};
    const auto convert = [&](std::string_view markdown) {
        const mdview::Document document = mdview::build_document(markdown);
        return dump ? mdview::dump_document(document) : mdview::to_html(document, options);
    };
    if (!batch) {
        std::cout << convert(input);
        return 0;
    }
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\0', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        std::cout << convert(std::string_view(input).substr(start, end - start)) << '\0';
        start = end + 1;
    }
    return 0;
}
