// Loading a template: page text and directives become instructions, if blocks nest, headers set
// the template's fields, and whatever no parser accepts stays visible in the page as a comment.
#include "engine/documents/templates/tests/TemplateTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace TemplateTesting;

namespace {

std::string Instructions(const std::string& text)
{
    return Describe(LoadText(text)->GetRootBlock());
}

std::string SyntaxError(const std::string& directive)
{
    return "\"<!--%Syntax error in: " + directive + "-->\\r\\n\"";
}

} // namespace

TEST(TemplateParsing, DirectivesBecomeInstructionsAndTheRestStaysPageText)
{
    const struct {
        const char* text;
        std::string instructions;
    } cases[] = {
        {"a <!--%=name--> b", "\"a \" | =name | \" b\\r\\n\""},
        {"<!--%= spaced name -->", "=spaced name | \"\\r\\n\""},
        {"a --> b <!--%=x-->", "\"a --> b \" | =x | \"\\r\\n\""},
        {"<!--%=a--><!--%=b--> <!--%unclosed", "=a | =b | \" <!--%unclosed\\r\\n\""},
        {"<!--%define title [My Page]-->", "define(title,My Page) | \"\\r\\n\""},
        {"<!--%define title-->", "define(title,) | \"\\r\\n\""},
        {"<!--%define title 'a b'-->", "define(title,a b) | \"\\r\\n\""},
        {"<!--%define a b c-->", SyntaxError("define a b c")},
        {"<!--%undef title-->", "undef(title) | \"\\r\\n\""},
        {"<!--%undef a b-->", SyntaxError("undef a b")},
        {"<!--%include 'logo.gif'-->", "include(logo.gif,logo.gif) | \"\\r\\n\""},
        {"<!--%include \"a.gif\" 'b.gif'-->", "include(a.gif,b.gif) | \"\\r\\n\""},
        {"<!--%include logo.gif-->", SyntaxError("include logo.gif")},
        {"<!--%preview-->", "preview(2) | \"\\r\\n\""},
        {"<!--%preview  -->", "preview(2) | \"\\r\\n\""},
        {"<!--%previewX-->", "preview(2) | \"\\r\\n\""},
        {"<!--%preview shell-->", "preview(0) | \"\\r\\n\""},
        {"<!--%preview other-->", SyntaxError("preview other")},
        {"<!--%dialog-->", "dialog() | \"\\r\\n\""},
        {"<!--%dialog Look here -->", "dialog(Look here) | \"\\r\\n\""},
        {"<!--%execute anything-->", SyntaxError("execute anything")},
        {"<!-- % nothing-->", "\"<!-- % nothing-->\\r\\n\""},
        {"<!--% define x 1-->", SyntaxError(" define x 1")},
        {"<!--%if a ~ b-->", SyntaxError("if a ~ b")},
        {"<!--%if a <-->", SyntaxError("if a <")},
    };
    for (const auto& c : cases) EXPECT_EQ(Instructions(c.text), c.instructions) << c.text;
}

TEST(TemplateParsing, IfBlocksTakeTheLinesUpToElseAndEndif)
{
    EXPECT_EQ(Instructions("<!--%if %w% > 100-->A\n<!--%else-->B\n<!--%endif-->C"),
              "if(%w%,4,100){\"A\\r\\n\" | null}{\"B\\r\\n\" | null} | \"C\\r\\n\"");
    EXPECT_EQ(Instructions("<!--%if 'a b' <> [c]-->x<!--%if 1 <= 2-->y<!--%endif--><!--% endif -->z"),
              "if(a b,5,c){\"x\" | if(1,3,2){\"y\" | null}{} | null}{} | \"z\\r\\n\"");
    EXPECT_EQ(Instructions("<!--%else-->"), SyntaxError("else"));
    EXPECT_EQ(Instructions("<!--%endif-->"), SyntaxError("endif"));
    EXPECT_EQ(Instructions("<!--%if a = b-->1<!--%else-->2<!--%else-->3<!--%endif-->"),
              "if(a,2,b){\"1\" | null}{\"2<!--%Syntax error in: else-->3\" | null} | \"\\r\\n\"");
    // Left open at the end: stays as parsed.
    EXPECT_EQ(Instructions("<!--%if a >= b-->1"), "if(a,6,b){\"1\\r\\n\"}{}");
}

TEST(TemplateParsing, HeadersSetTheTemplateAndAreNoInstructions)
{
    const struct {
        const char* text;
        std::vector<std::string> formats;
        uint32_t projections;
        const char* pattern;
        std::string instructions;
    } cases[] = {
        {"", {"jpg"}, 31, "", ""},
        {"<!--%imageFormat jpg png-->", {"jpg", "png"}, 31, "", "\"\\r\\n\""},
        {"<!--%imageFormat jpeg-->", {"jpg"}, 31, "", "\"\\r\\n\""},
        {"<!--%IMAGEFORMAT jpg,png-->", {"jpg", "png"}, 31, "", "\"\\r\\n\""},
        {"<!--%imageFormat jpg xyz-->", {"jpg"}, 31, "", SyntaxError("imageFormat jpg xyz")},
        {"<!--%imageFormat-->", {}, 31, "", SyntaxError("imageFormat")},
        {"<!--%type Equirectangular360 VerticalEquirectangular360-->", {"jpg"}, 20, "", "\"\\r\\n\""},
        {"<!--%type All-->", {"jpg"}, 31, "", "\"\\r\\n\""},
        {"<!--%type rectilinear equirectangular-->", {"jpg"}, 3, "", "\"\\r\\n\""},
        {"<!--%type Foo-->", {"jpg"}, 0, "", SyntaxError("type Foo")},
        {"<!--%type Rectilinear Foo Equirectangular-->", {"jpg"}, 1, "", SyntaxError("type Rectilinear Foo Equirectangular")},
        {"<!--%type-->", {"jpg"}, 0, "", "\"\\r\\n\""},
        {"<!--%saveImage '%targetFilename%_pano.jpg'-->", {"jpg"}, 31, "%targetFilename%_pano.jpg", "\"\\r\\n\""},
        {"<!--%saveImage name.jpg-->", {"jpg"}, 31, "", SyntaxError("saveImage name.jpg")},
        {"<!--%if a = a--><!--%type All--><!--%endif-->", {"jpg"}, 31, "",
         "if(a,2,a){\"<!--%Directive should not be in an if block: type All-->\" | null}{} | \"\\r\\n\""},
    };
    for (const auto& c : cases) {
        const CSmartPtr<CTemplate> loaded = LoadText(c.text);
        EXPECT_EQ(loaded->GetImageFormatNames(), c.formats) << c.text;
        EXPECT_EQ(loaded->GetAcceptedProjections(), c.projections) << c.text;
        EXPECT_EQ(loaded->GetImageNamePattern(), c.pattern) << c.text;
        EXPECT_EQ(Describe(loaded->GetRootBlock()), c.instructions) << c.text;
    }
}

TEST(TemplateParsing, LinesEndWithLfOrCrLfAndAreReadWhole)
{
    const std::string expected = "\"one\\r\\ntwo\\r\\n\"";
    for (const char* text : {"one\ntwo", "one\ntwo\n", "one\r\ntwo\r\n", "one\r\ntwo"}) {
        EXPECT_EQ(Instructions(text), expected) << Escaped(text);
        std::istringstream file(text);
        TemplateBlockStack stack;
        EXPECT_EQ(Describe(CTemplate::Load(stack, "/t/file.htm", file)->GetRootBlock()), expected) << Escaped(text);
    }
    EXPECT_EQ(Instructions("a\rb"), "\"a\\rb\\r\\n\"") << "a lone CR stays";

    // A directive far into a long line is still found.
    const std::string padding(5000, 'x');
    EXPECT_EQ(Instructions(padding + "<!--%=late-->"), "\"" + padding + "\" | =late | \"\\r\\n\"");
}

TEST(TemplateParsing, ACopySharesTheInstructionsAndKeepsTheName)
{
    TemplateBlockStack stack;
    const CSmartPtr<CTemplate> loaded = CTemplate::Load(stack, "/t/Gallery.html", std::string_view("<!--%=x-->"));
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.front().Get(), &loaded->GetRootBlock());
    const CTemplate copy(*loaded);
    EXPECT_EQ(&copy.GetRootBlock(), &loaded->GetRootBlock());
    EXPECT_EQ(copy.GetPathName().GetBaseName(), "Gallery");
}
