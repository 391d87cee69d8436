// Control words in math mode: symbols, operators, fractions, radicals, accents, stacks.
#include "parser_state.h"

#include "symbols.h"

namespace mathtex::detail {

// Turns a control word, already taken from the token stream, into one finished node of the formula
// tree. The lookup tables for symbols, operators, accents, spaces and fonts are asked first, so a
// name found there does not reach the literal comparisons below. A branch that matches reads its
// own arguments from the shared stream in the order they are written, passing on the current
// alphabet or switching to another one or to text mode. Names that match nothing end in fail,
// which does not return.
Node Parser::parse_command(const Token& t, Alphabet font) {
    const std::string_view name = t.name;
    const std::size_t at = t.position;
    if (name.empty())
        fail("a lone backslash at the end", at);
    // A symbol takes no argument; the surrounding alphabet is applied to its character here, while
    // its atom class comes from the table unchanged.
    if (auto symbol = find_symbol(name))
        return make_char(apply_alphabet(symbol->ch, font), symbol->atom, at);
    if (auto op = find_big_operator(name)) {
        Node node = make(NodeKind::BigOp, at);
        node.atom = AtomClass::Op;
        node.ch = op->ch;
        // For operators, flag value 1 means that limits go above and below in display style;
        // \operatorname uses the same value.
        node.flags = op->limits_in_display ? 1 : 0;
        return node;
    }
    if (auto op = find_named_operator(name))
        return named_operator(op->text, op->limits_in_display, at);
    if (auto accent = find_accent(name)) {
        Node node = make(NodeKind::Accent, at);
        node.ch = accent->ch;
        node.flags = (accent->wide ? kAccentWide : 0) | (accent->stretchy ? kAccentStretchy : 0) |
                     (accent->under ? kUnder : 0);
        node.lists.push_back(parse_argument(font));
        return node;
    }
    if (auto space = space_command(name, t))
        return *space;
    // The new alphabet replaces the surrounding one for this argument only, since font itself is
    // left unchanged.
    if (auto alphabet = math_font_command(name))
        return group_of(parse_argument(*alphabet), at);
    if (auto text = text_font(name, Alphabet::Roman))
        return group_of(parse_text(*text, at), at);

    if (name == "frac" || name == "dfrac" || name == "tfrac" || name == "cfrac" ||
        name == "binom" || name == "dbinom" || name == "tbinom") {
        Node node = make(NodeKind::Fraction, at);
        // The first letter selects the style: d in dfrac and dbinom forces display, t in tfrac and
        // tbinom forces text. Plain frac and binom match neither test and get no style flag.
        if (name[0] == 'd')
            node.flags |= kFracDisplay;
        if (name[0] == 't')
            node.flags |= kFracText;
        if (name == "cfrac")
            node.flags |= kFracContinued | kFracDisplay;
        // A binomial is a fraction without its bar, set between parentheses, so dbinom ends up
        // with kFracDisplay and kFracNoBar together.
        if (name.ends_with("binom")) {
            node.flags |= kFracNoBar;
            node.delims = {'(', ')'};
        }
        // List 0 is the numerator and list 1 the denominator. Both calls consume tokens, so their
        // order must follow the source.
        node.lists.push_back(parse_argument(font));
        node.lists.push_back(parse_argument(font));
        return node;
    }
    if (name == "sqrt") {
        Node node = make(NodeKind::Radical, at);
        // The index comes before the radicand in the source but is stored after it. An absent
        // index still adds an empty list, so a Radical node has two lists either way.
        std::optional<NodeList> index = parse_optional(font);
        node.lists.push_back(parse_argument(font));
        node.lists.push_back(index ? std::move(*index) : NodeList{});
        return node;
    }
    if (name == "left")
        return parse_left_right(t, font);
    if (name.starts_with("big") || name.starts_with("Big")) {
        static constexpr std::pair<std::string_view, float> sizes[] = {
            {"big", 1.2f}, {"Big", 1.8f}, {"bigg", 2.4f}, {"Bigg", 3.0f}};
        std::string_view base = name;
        AtomClass atom = AtomClass::Ord;
        // A trailing l, r or m gives the delimiter its class and is removed before the size
        // lookup: Biggl becomes Open with base Bigg and size 3.0. The size names themselves end in
        // g, so a bare \big keeps its name and stays Ord.
        if (base.ends_with('l') || base.ends_with('r') || base.ends_with('m')) {
            atom = base.back() == 'l'   ? AtomClass::Open
                   : base.back() == 'r' ? AtomClass::Close
                                        : AtomClass::Rel;
            base.remove_suffix(1);
        }
        // The base must match in full. A word that merely begins with big leaves this loop without
        // a node and goes on to the later tests.
        for (const auto& [size_name, size] : sizes) {
            if (size_name == base) {
                Node node = make(NodeKind::BigDelim, at);
                node.atom = atom;
                node.amount = size;
                node.ch = read_delimiter(t);
                return node;
            }
        }
    }
    if (name == "overline" || name == "underline") {
        Node node = make(NodeKind::OverUnder, at);
        node.flags = name == "underline" ? kUnder : 0;
        node.lists.push_back(parse_argument(font));
        return node;
    }
    if (name == "overbrace" || name == "underbrace") {
        Node node = make(NodeKind::OverUnder, at);
        node.flags = name == "underbrace" ? kUnder : 0;
        node.ch = name == "underbrace" ? 0x23DF : 0x23DE;
        // Class Op with forced limits makes a following ^ or _ a label above or below the brace
        // instead of a script at its side.
        node.atom = AtomClass::Op;
        node.limits = LimitsMode::Limits;
        node.lists.push_back(parse_argument(font));
        return node;
    }
    if (name == "overset" || name == "underset" || name == "stackrel") {
        Node node = make(NodeKind::Stack, at);
        // The script is written first and the base second, so they are read in that order into
        // separate variables and put into their slots afterwards.
        NodeList script = parse_argument(font);
        NodeList base = parse_argument(font);
        node.atom = AtomClass::Ord;
        if (name == "stackrel")
            node.atom = AtomClass::Rel;
        else if (base.size() == 1 &&
                 (base[0].atom == AtomClass::Rel || base[0].atom == AtomClass::Bin))
            node.atom = base[0].atom;
        // A Stack has three slots whichever command made it: 0 for the base, 1 for what goes above
        // and 2 for what goes below. The unused one stays empty.
        node.lists.resize(3);
        node.lists[0] = std::move(base);
        node.lists[name == "underset" ? 2 : 1] = std::move(script);
        return node;
    }
    if (name.starts_with("x") && name.ends_with("arrow")) {
        static constexpr std::pair<std::string_view, char32_t> arrows[] = {
            {"xrightarrow", 0x2192},
            {"xleftarrow", 0x2190},
            {"xleftrightarrow", 0x2194},
            {"xRightarrow", 0x21D2},
            {"xLeftarrow", 0x21D0},
            {"xLeftrightarrow", 0x21D4},
            {"xhookrightarrow", 0x21AA},
            {"xhookleftarrow", 0x21A9},
            {"xtwoheadrightarrow", 0x21A0},
            {"xtwoheadleftarrow", 0x219E},
            {"xlongequal", '='},
        };
        for (const auto& [arrow_name, arrow] : arrows) {
            if (arrow_name == name) {
                Node node = make(NodeKind::Stack, at);
                node.atom = AtomClass::Rel;
                node.flags = kStackArrow;
                node.ch = arrow;
                // Slot 0 stays empty because the arrow itself is held in ch. The optional bracket,
                // written before the mandatory argument, goes below the arrow, and the mandatory
                // argument goes above.
                node.lists.resize(3);
                if (auto below = parse_optional(font))
                    node.lists[2] = std::move(*below);
                node.lists[1] = parse_argument(font);
                return node;
            }
        }
    }
    if (name == "xmapsto") {
        Node node = make(NodeKind::Stack, at);
        node.atom = AtomClass::Rel;
        node.flags = kStackArrow;
        node.ch = 0x21A6;
        // Uses the same slots as the other arrows: nothing in 0, the braced argument in 1, the
        // bracketed one in 2.
        node.lists.resize(3);
        if (auto below = parse_optional(font))
            node.lists[2] = std::move(*below);
        node.lists[1] = parse_argument(font);
        return node;
    }
    if (name == "operatorname" || name == "operatornamewithlimits") {
        bool limits = name == "operatornamewithlimits";
        // The star arrives as a token of its own, not as part of the name, and must be consumed
        // here or it would be taken as the operator's argument.
        if (peek().is_char('*')) {
            next();
            limits = true;
        }
        Node op = make(NodeKind::NamedOp, at);
        op.atom = AtomClass::Op;
        op.flags = limits ? 1 : 0;
        op.lists.push_back(parse_argument(Alphabet::Roman));
        return op;
    }
    if (name == "bmod") {
        Node op = named_operator("mod", false, at);
        // Changing the class from Op to Bin gives the word the spacing of a binary operator
        // between its neighbours.
        op.atom = AtomClass::Bin;
        return op;
    }
    if (name == "pmod" || name == "mod" || name == "pod") {
        // The pieces are put together in reading order. For \pmod{n} they are an 18 mu space, an
        // opening parenthesis, the word mod, a 6 mu space, n and a closing parenthesis. \mod
        // leaves out the parentheses, \pod the word and its space.
        NodeList list;
        list.push_back(make_space(name == "mod" ? 18 : 18, true, at));
        if (name != "mod")
            list.push_back(make_char('(', AtomClass::Open, at));
        if (name != "pod") {
            Node op = named_operator("mod", false, at);
            // As Ord the word brings no operator spacing of its own, so the gap before the
            // argument is the explicit 6 mu.
            op.atom = AtomClass::Ord;
            list.push_back(std::move(op));
            list.push_back(make_space(6, true, at));
        }
        NodeList argument = parse_argument(font);
        list.push_back(group_of(std::move(argument), at));
        if (name != "mod")
            list.push_back(make_char(')', AtomClass::Close, at));
        return group_of(std::move(list), at);
    }
    if (name == "mathop" || name == "mathbin" || name == "mathrel" || name == "mathopen" ||
        name == "mathclose" || name == "mathpunct" || name == "mathinner" || name == "mathord") {
        const AtomClass atom = name == "mathop"      ? AtomClass::Op
                               : name == "mathbin"   ? AtomClass::Bin
                               : name == "mathrel"   ? AtomClass::Rel
                               : name == "mathopen"  ? AtomClass::Open
                               : name == "mathclose" ? AtomClass::Close
                               : name == "mathpunct" ? AtomClass::Punct
                               : name == "mathinner" ? AtomClass::Inner
                                                     : AtomClass::Ord;
        // The argument is wrapped in a group of the requested class, so its neighbours space
        // against it as a single atom whatever it contains.
        return group_of(parse_argument(font), at, atom);
    }
    if (name == "textcolor") {
        Node node = make(NodeKind::Color, at);
        node.rgb = read_color();
        node.lists.push_back(parse_argument(font));
        return node;
    }
    if (name == "implies" || name == "impliedby" || name == "iff") {
        // These bring their own thick spaces on top of a relation's.
        NodeList list;
        list.push_back(make_space(5, true, at));
        list.push_back(make_char(name == "implies" ? 0x27F9
                                 : name == "iff"   ? 0x27FA
                                                   : 0x27F8,
                                 AtomClass::Rel, at));
        list.push_back(make_space(5, true, at));
        // The group is itself a relation, so the usual relation spacing applies outside the 5 mu
        // spaces already in the list.
        return group_of(std::move(list), at, AtomClass::Rel);
    }
    if (name == "tag") {
        bool bare = false;
        if (peek().is_char('*')) {
            next();
            bare = true;
        }
        NodeList list;
        // The label is set in line with the formula, after a space of 2 em. \tag{1} gives (1), and
        // the starred form gives the label alone.
        list.push_back(make_space(2, false, at));
        NodeList label = parse_text(Alphabet::Roman, at);
        if (!bare)
            list.push_back(make_char('(', AtomClass::Ord, at));
        list.push_back(group_of(std::move(label), at));
        if (!bare)
            list.push_back(make_char(')', AtomClass::Ord, at));
        return group_of(std::move(list), at);
    }
    if (name == "rlap" || name == "llap" || name == "clap" || name == "mathrlap" ||
        name == "mathllap" || name == "mathclap") {
        Node node = make(NodeKind::Phantom, at);
        // The letter that tells the direction is the first one, or the fifth after the math
        // prefix: mathllap and llap both give l. An r adds no flag, as lapping to the right is the
        // default.
        const char kind = name.starts_with("math") ? name[4] : name[0];
        // Without kKeepWidth the content is drawn but takes up no horizontal room.
        node.flags = kKeepHeight | kDrawPhantom |
                     (kind == 'l'   ? kLapLeft
                      : kind == 'c' ? kLapCenter
                                    : 0u);
        // The math-prefixed names read their argument in math mode with the current font, the
        // short ones in text mode.
        node.lists.push_back(name.starts_with("math") ? parse_argument(font)
                                                      : parse_text(Alphabet::Roman, at));
        return node;
    }
    if (name == "colorbox") {
        Node node = make(NodeKind::Boxed, at);
        // The colour argument precedes the content in the source, so it has to be read first.
        node.rgb = read_color();
        node.flags = kFilledBox;
        node.lists.push_back(parse_text(Alphabet::Roman, at));
        return node;
    }
    if (name == "boxed" || name == "fbox") {
        Node node = make(NodeKind::Boxed, at);
        node.lists.push_back(name == "fbox" ? parse_text(Alphabet::Roman, at)
                                            : parse_argument(font));
        return node;
    }
    if (name == "cancel" || name == "bcancel" || name == "xcancel" || name == "sout") {
        Node node = make(NodeKind::Cancel, at);
        // The values work as bits for the first three: 1 and 2 are the two diagonals, and xcancel
        // is 3, both at once. 4 stands for the line of \sout.
        node.flags = name == "cancel" ? 1 : name == "bcancel" ? 2 : name == "xcancel" ? 3 : 4;
        node.lists.push_back(parse_argument(font));
        return node;
    }
    if (name == "mathstrut") {
        // The height and depth of a parenthesis, nothing drawn.
        Node node = make(NodeKind::Phantom, at);
        node.flags = kKeepHeight;
        node.lists.emplace_back();
        node.lists[0].push_back(make_char('(', AtomClass::Open, at));
        return node;
    }
    if (name == "phantom" || name == "hphantom" || name == "vphantom" || name == "smash") {
        Node node = make(NodeKind::Phantom, at);
        // The flags say which dimensions survive and whether anything is drawn. \smash is the only
        // one of these four that draws: it keeps the width and gives up the height.
        node.flags = name == "phantom"    ? (kKeepWidth | kKeepHeight)
                     : name == "hphantom" ? kKeepWidth
                     : name == "vphantom" ? kKeepHeight
                                          : (kKeepWidth | kDrawPhantom);
        node.lists.push_back(parse_argument(font));
        return node;
    }
    if (name == "not") {
        // The target is only peeked at. It is consumed when a ready-made crossed character exists;
        // otherwise it stays in the stream to be parsed as usual after the Not node.
        const Token target = peek_skipping_spaces();
        char32_t plain = 0;
        if (target.kind == TokenKind::Char)
            plain = target.ch;
        else if (target.kind == TokenKind::Command)
            if (auto symbol = find_symbol(target.name))
                plain = symbol->ch;
        if (const char32_t crossed = negated(plain)) {
            next();
            return make_char(crossed, AtomClass::Rel, at);
        }
        Node node = make(NodeKind::Not, at);
        node.atom = AtomClass::Rel;
        return node;
    }
    if (name == "substack") {
        auto layout = std::make_shared<ArrayLayout>();
        layout->columns = {ColumnAlign::Center};
        layout->cell_style = ScriptStyle::Script;
        layout->column_gap_em = 0;
        layout->row_stretch = 0.5f;
        // parse_array_body expects to start inside the group, so the opening brace is checked and
        // consumed here.
        const Token open = peek_skipping_spaces();
        if (open.kind != TokenKind::BeginGroup)
            fail("missing argument", open.position);
        next();
        // An empty name makes the rows end at a closing brace instead of \end. The body leaves
        // that brace unread for expect_end_group.
        Node node = parse_array_body(std::move(layout), font, "", at, true);
        expect_end_group(open.position);
        return node;
    }
    if (name == "begin")
        return parse_environment(t, font);
    if (name == "raisebox") {
        const Dimension d = parse_dimension_text(read_string_argument(), at);
        Node node = make(NodeKind::Raise, at);
        // The amount is stored in em, and 18 mu make one em, so 9mu becomes 0.5.
        node.amount = d.mu ? d.amount / 18 : d.amount;
        node.lists.push_back(parse_text(Alphabet::Roman, at));
        return node;
    }
    // Switches that get this far are refused with a message of their own, so that a known word is
    // not reported as unknown.
    if (name == "displaystyle" || name == "color" || font_switch(name))
        fail(command_text(name, " cannot be used as an argument"), at);
    fail("unknown command \\" + std::string(name), at);
}

} // namespace mathtex::detail
