// Deep copies of styles of every kind with a scale factor of 2: sizes scaled,
// widths, offsets and spacings not; sub-styles, boundaries, fonts and symbols
// copied into new objects of the target host.
#include "legend/LegendUtilities.h"
#include "platform/automation/Font.h"
#include "platform/automation/SafeArray.h"
#include "tests/legend_utilities/CopyFixture.h"

#include <functional>

namespace {

using copytest::CopyFixture;
using copytest::Doubles;
using copytest::DoublesOf;

// Returns the sub-style as a Dispatch, so EXPECT_FALSE can test that a copy has none.
ole::Dispatch Sub(const ole::Dispatch& d, const char* name) {
    return d.Get(name);
}

} // namespace

// One size property per leaf kind: the table says whether the copy scales it.
TEST_F(CopyFixture, SizesAreScaledWidthsOffsetsAndSpacingsAreNot) {
    // Each case sets `Value` on a source style and expects `Expected` on the copy made at scale 2:
    // sizes double (3.5 gives 7.0, 16 gives 32, SymbolSize 2 gives 4), while the aspect ratio,
    // spacings, shifts, rotation, widths, DeltaX and position keep their values.
    struct Case {
        const char* ProgId;
        const char* Property;
        double Value;
        double Expected;
    } cases[] = {
        {"GeoMedia.PointSymbolStyle", "Size", 3.5, 7.0},
        {"GeoMedia.BitmapStyle", "Size", 16, 32},
        {"GeoMedia.HandleStyle", "Size", 1.5, 3.0},
        {"GeoMedia.SymbolFontStyle", "Size", 4, 8},
        {"GeoMedia.SymbolFontStyle", "AspectRatio", 1.5, 1.5},
        {"GeoMedia.PatternedAreaStyle", "SymbolSize", 2, 4},
        {"GeoMedia.PatternedAreaStyle", "SpacingX", 5, 5},
        {"GeoMedia.PatternedAreaStyle", "ShiftY", 0.7, 0.7},
        {"GeoMedia.PatternedAreaStyle", "Rotation", 30, 30},
        {"GeoMedia.LinearStyle", "Width", 0.5, 0.5},
        {"GeoMedia.LinearStyle", "BackWidth", 0.2, 0.2},
        {"GeoMedia.LinearStyle", "ForeWidth", 0.3, 0.3},
        {"GeoMedia.PatternedLinearStyle", "Width", 0.35, 0.35},
        {"GeoMedia.PatternedLinearStyle", "DeltaX", 1.25, 1.25},
        {"GeoMedia.PatternedLinearStyle", "Position", 0.5, 0.5},
        {"GeoMedia.AreaStyle", "HatchSpacing", 2.5, 2.5},
        {"GeoMedia.AreaStyle", "HatchWidth", 0.25, 0.25},
    };
    for (const Case& c : cases) {
        ole::Dispatch style = Source(c.ProgId);
        style.Put(c.Property, c.Value);
        // These two kinds need a symbol to copy; without one the copy throws, as a later test
        // shows. They get "Baum" from the default symbol file.
        if (std::string(c.ProgId).find("PointSymbol") != std::string::npos ||
            std::string(c.ProgId).find("PatternedArea") != std::string::npos)
            style.PutRef("Symbol", Symbol(copytest::DefaultSymbols, "Baum"));
        ole::Dispatch copy = CopyInContext(style);
        ASSERT_TRUE(copy) << c.ProgId;
        EXPECT_EQ(copy.Get("Type").ToText(), style.Get("Type").ToText());
        EXPECT_TRUE(Target->Made(copy)) << c.ProgId;
        EXPECT_DOUBLE_EQ(copy.Get(c.Property).ToDouble(), c.Expected)
            << c.ProgId << " " << c.Property;
        // The copy must not write the scaled value back into the source.
        EXPECT_DOUBLE_EQ(style.Get(c.Property).ToDouble(), c.Value) << "source changed";
    }
    // The default symbol file is found at drive C:, so no dialog is needed.
    EXPECT_TRUE(FileDialogs().empty());
}

// Besides the plain properties, the symbol is reloaded as a new object with the same file name and
// name, and the target host makes a SymbolFileService after the style.
TEST_F(CopyFixture, PointSymbolStyleCopiesEveryPropertyAndReloadsItsSymbol) {
    ole::Dispatch style = Source("GeoMedia.PointSymbolStyle");
    style.Put("Color", 0x0000FF);
    style.Put("OverrideDefaultColor", 1);
    style.Put("OverrideDefaultSize", 1);
    style.Put("StyleUnits", 2);
    ole::Dispatch symbol = Symbol(copytest::DefaultSymbols, "Mast");
    style.PutRef("Symbol", symbol);

    ole::Dispatch copy = CopyInContext(style);
    EXPECT_EQ(copy.Get("Color").ToInt(), 0x0000FF);
    EXPECT_EQ(copy.Get("OverrideDefaultColor").ToInt(), 1);
    EXPECT_EQ(copy.Get("OverrideDefaultSize").ToInt(), 1);
    EXPECT_EQ(copy.Get("StyleUnits").ToInt(), 2);
    ole::Dispatch copied = copy.Get("Symbol");
    ASSERT_TRUE(copied);
    EXPECT_NE(copied.Object().Get(), symbol.Object().Get());
    EXPECT_EQ(copied.Get("Filename").ToText(), copytest::DefaultSymbols);
    EXPECT_EQ(copied.Get("Name").ToText(), "Mast");
    EXPECT_EQ(Target->Created, (std::vector<std::string>{"GeoMedia.PointSymbolStyle",
                                                         "GeoMedia.SymbolFileService"}));
}

// A point symbol style without a symbol throws. A symbol name the file does not hold throws too,
// and the message must name the symbol, here "Eiche".
TEST_F(CopyFixture, SymbolsThatCannotBeReloadedEndTheCopy) {
    ole::Dispatch noSymbol = Source("GeoMedia.PointSymbolStyle");
    EXPECT_THROW(CopyInContext(noSymbol), kv::Error);
    ole::Dispatch unknownName = Source("GeoMedia.PatternedAreaStyle");
    unknownName.PutRef("Symbol", Symbol(copytest::DefaultSymbols, "Eiche"));
    try {
        CopyInContext(unknownName);
        ADD_FAILURE() << "copied a symbol the file does not hold";
    } catch (const kv::Error& e) {
        // Any kv::Error that leaves the copy lands here, so the check on the message is what tells
        // this case from other errors.
        EXPECT_NE(std::string(e.what()).find("Eiche"), std::string::npos) << e.what();
    }
}

// The font is rebuilt as a new object whose size goes from 10 to 20 while name, weight, style
// flags and charset stay the same; the box style is copied through the target host, with its size
// going from 1.5 to 3.0. A text style with neither font nor box gets neither.
TEST_F(CopyFixture, TextStyleGetsANewFontOfTwiceTheSizeAndACopiedBox) {
    ole::FontDesc desc;
    desc.Name = "Arial Narrow";
    desc.Size = ole::Currency::FromDouble(10);
    desc.Weight = 700;
    desc.Italic = true;
    desc.Underline = true;
    desc.Strikethrough = true;
    desc.Charset = 238;
    ole::Dispatch font(ole::CreateFont(desc));
    ole::Dispatch box = Source("GeoMedia.HandleStyle");
    box.Put("Size", 1.5);
    ole::Dispatch text = Source("GeoMedia.TextStyle");
    text.Put("Color", 0x112233);
    text.Put("StyleUnits", 1);
    text.PutRef("Font", font);
    text.PutRef("BoxStyle", box);

    ole::Dispatch copy = CopyInContext(text);
    EXPECT_EQ(copy.Get("Color").ToInt(), 0x112233);
    EXPECT_EQ(copy.Get("StyleUnits").ToInt(), 1);
    ole::Dispatch newFont = copy.Get("Font");
    ASSERT_TRUE(newFont);
    EXPECT_NE(newFont.Object().Get(), font.Object().Get());
    EXPECT_EQ(newFont.Get(ole::DISPID_FONT_NAME).ToText(), "Arial Narrow");
    EXPECT_DOUBLE_EQ(newFont.Get(ole::DISPID_FONT_SIZE).ToDouble(), 20.0);
    EXPECT_TRUE(newFont.Get(ole::DISPID_FONT_BOLD).ToBool());
    EXPECT_TRUE(newFont.Get(ole::DISPID_FONT_ITALIC).ToBool());
    EXPECT_TRUE(newFont.Get(ole::DISPID_FONT_UNDER).ToBool());
    EXPECT_TRUE(newFont.Get(ole::DISPID_FONT_STRIKE).ToBool());
    EXPECT_EQ(newFont.Get(ole::DISPID_FONT_WEIGHT).ToInt(), 700);
    EXPECT_EQ(newFont.Get(ole::DISPID_FONT_CHARSET).ToInt(), 238);
    EXPECT_DOUBLE_EQ(font.Get(ole::DISPID_FONT_SIZE).ToDouble(), 10.0) << "source changed";
    ole::Dispatch newBox = copy.Get("BoxStyle");
    ASSERT_TRUE(newBox);
    EXPECT_TRUE(Target->Made(newBox));
    EXPECT_DOUBLE_EQ(newBox.Get("Size").ToDouble(), 3.0);

    ole::Dispatch bare = Source("GeoMedia.TextStyle");
    ole::Dispatch bareCopy = CopyInContext(bare);
    EXPECT_FALSE(ole::Dispatch(bareCopy.Get("Font")));
    EXPECT_FALSE(ole::Dispatch(bareCopy.Get("BoxStyle")));
}

// Created is cleared each round, so Created[0] is the style made in this round. The boundary is
// changed in place on the source style's own Boundary; the copy must have a different boundary
// object with the same values, its width 0.5 unscaled.
TEST_F(CopyFixture, AreaStylesCopyTheirBoundaryIntoTheNewStylesOwn) {
    for (const char* progId : {"GeoMedia.AreaStyle", "GeoMedia.PatternedAreaStyle"}) {
        Target->Created.clear();
        ole::Dispatch area = Source(progId);
        area.Put("BackColor", 0x00C0FF);
        area.Put("BoundaryOn", 0);
        if (std::string(progId) == "GeoMedia.AreaStyle") {
            area.Put("FillMode", 1);
            area.Put("FillType", 3);
            area.Put("ForeColor", 0x123456);
        } else {
            area.Put("SymbolColor", 0x654321);
            area.Put("SpacingY", 4.0);
            area.PutRef("Symbol", Symbol(copytest::DefaultSymbols, "Baum"));
        }
        ole::Dispatch boundary = area.Get("Boundary");
        boundary.Put("Width", 0.5);
        boundary.Put("Color", 0x404040);
        boundary.Put("LineStyle", 4);

        ole::Dispatch copy = CopyInContext(area);
        ASSERT_TRUE(copy) << progId;
        EXPECT_EQ(Target->Created[0], progId);
        EXPECT_EQ(copy.Get("BackColor").ToInt(), 0x00C0FF);
        EXPECT_EQ(copy.Get("BoundaryOn").ToInt(), 0);
        ole::Dispatch newBoundary = copy.Get("Boundary");
        EXPECT_NE(newBoundary.Object().Get(), boundary.Object().Get()) << progId;
        EXPECT_EQ(newBoundary.Get("Color").ToInt(), 0x404040) << progId;
        EXPECT_EQ(newBoundary.Get("LineStyle").ToInt(), 4) << progId;
        EXPECT_DOUBLE_EQ(newBoundary.Get("Width").ToDouble(), 0.5) << progId;
        if (std::string(progId) == "GeoMedia.AreaStyle") {
            EXPECT_EQ(copy.Get("FillMode").ToInt(), 1);
            EXPECT_EQ(copy.Get("FillType").ToInt(), 3);
            EXPECT_EQ(copy.Get("ForeColor").ToInt(), 0x123456);
        } else {
            EXPECT_EQ(copy.Get("SymbolColor").ToInt(), 0x654321);
            EXPECT_DOUBLE_EQ(copy.Get("SpacingY").ToDouble(), 4.0);
            EXPECT_EQ(ole::Dispatch(copy.Get("Symbol")).Get("Name").ToText(), "Baum");
        }
    }
}

// The sequence {2, 1, 2} becomes {4, 2, 4} on the copy only, and the symbol font style becomes a
// new target object with its size going from 4 to 8.
TEST_F(CopyFixture, PatternedLinearStyleScalesItsSequenceAndCopiesItsSymbolStyle) {
    ole::Dispatch font = Source("GeoMedia.SymbolFontStyle");
    font.Put("FontName", "Wingdings");
    font.Put("Size", 4.0);
    ole::Dispatch line = Source("GeoMedia.PatternedLinearStyle");
    line.Put("Sequence", Doubles({2, 1, 2}));
    line.Put("LineStyle", 3);
    line.Put("AlwaysUp", 1);
    line.Put("RotationRule", 2);
    line.PutRef("SymbolStyle", font);

    ole::Dispatch copy = CopyInContext(line);
    EXPECT_EQ(DoublesOf(copy.Get("Sequence")), (std::vector<double>{4, 2, 4}));
    EXPECT_EQ(DoublesOf(line.Get("Sequence")), (std::vector<double>{2, 1, 2})) << "source changed";
    EXPECT_EQ(copy.Get("LineStyle").ToInt(), 3);
    EXPECT_EQ(copy.Get("AlwaysUp").ToInt(), 1);
    EXPECT_EQ(copy.Get("RotationRule").ToInt(), 2);
    ole::Dispatch newFont = copy.Get("SymbolStyle");
    ASSERT_TRUE(newFont);
    EXPECT_TRUE(Target->Made(newFont));
    EXPECT_EQ(newFont.Get("FontName").ToText(), "Wingdings");
    EXPECT_DOUBLE_EQ(newFont.Get("Size").ToDouble(), 8.0);

    // Without a sequence the scaling step fails quietly and the copy goes on.
    ole::Dispatch plain = Source("GeoMedia.PatternedLinearStyle");
    plain.Put("Width", 0.35);
    ole::Dispatch plainCopy = CopyInContext(plain);
    ASSERT_TRUE(plainCopy);
    EXPECT_TRUE(plainCopy.Get("Sequence").IsEmpty());
    EXPECT_DOUBLE_EQ(plainCopy.Get("Width").ToDouble(), 0.35);
}

// With StyleTypes 0x10 | 0x100, which is 0x110, only the linear and area sub-styles are copied,
// right after the any style; the point and text sub-styles are left out although the source has
// them.
TEST_F(CopyFixture, AnyStyleCopiesOnlyTheSubStylesItsBitsName) {
    ole::Dispatch any = Source("GeoMedia.AnyStyle");
    ole::Dispatch point = Source("GeoMedia.PointSymbolStyle");
    point.PutRef("Symbol", Symbol(copytest::DefaultSymbols, "Baum"));
    ole::Dispatch line = Source("GeoMedia.LinearStyle");
    line.Put("Width", 0.7);
    ole::Dispatch area = Source("GeoMedia.AreaStyle");
    area.Put("FillType", 5);
    any.PutRef("PointStyle", point);
    any.PutRef("LinearStyle", line);
    any.PutRef("AreaStyle", area);
    any.PutRef("TextStyle", Source("GeoMedia.TextStyle"));
    any.Put("StyleTypes", 0x10 | 0x100);

    ole::Dispatch copy = CopyInContext(any);
    EXPECT_EQ(Target->Created,
              (std::vector<std::string>{"GeoMedia.AnyStyle", "GeoMedia.LinearStyle",
                                        "GeoMedia.AreaStyle"}));
    EXPECT_FALSE(Sub(copy, "PointStyle"));
    EXPECT_FALSE(Sub(copy, "TextStyle"));
    ASSERT_TRUE(Sub(copy, "LinearStyle"));
    EXPECT_NE(Sub(copy, "LinearStyle").Object().Get(), line.Object().Get());
    EXPECT_DOUBLE_EQ(Sub(copy, "LinearStyle").Get("Width").ToDouble(), 0.7);
    EXPECT_EQ(Sub(copy, "AreaStyle").Get("FillType").ToInt(), 5);
    EXPECT_EQ(copy.Get("StyleTypes").ToInt(), 0x110);
}

// A null style and an object that is not a style both give an empty copy.
TEST_F(CopyFixture, NoneAndUnknownKindsGiveNoStyle) {
    EXPECT_FALSE(CopyInContext(ole::Dispatch()));
    EXPECT_FALSE(CopyInContext(Source("GeoMedia.Range")));
    // A known kind is compared exactly.
    EXPECT_TRUE(Target->Created.empty());
}

// The any style holds a text style whose box style is the any style again; the copy throws
// kv::Error. Once the loop is broken, the same style copies with its text style.
TEST_F(CopyFixture, AStyleThatContainsItselfIsRefusedNotFollowedForever) {
    ole::Dispatch any = Source("GeoMedia.AnyStyle");
    ole::Dispatch text = Source("GeoMedia.TextStyle");
    any.PutRef("TextStyle", text);
    text.PutRef("BoxStyle", any);
    EXPECT_THROW(CopyInContext(any), kv::Error);
    text.PutRef("BoxStyle", ole::Nothing); // break the cycle for the counted references
    ole::Dispatch copy = CopyInContext(any);
    EXPECT_TRUE(Sub(copy, "TextStyle"));
}

// The bitmap copy holds the very same picture object rather than a copy; MaskPicture was never
// set, so the copy has none. The handle style's shape, mode and colour are copied as they are.
TEST_F(CopyFixture, BitmapStyleSharesItsPicturesAndHandleStyleCopiesItsShape) {
    ole::Dispatch picture(ole::CreateFont()); // any object stands for a picture here
    ole::Dispatch bitmap = Source("GeoMedia.BitmapStyle");
    bitmap.Put("Alignment", 2);
    bitmap.PutRef("BitmapPicture", picture);
    ole::Dispatch copy = CopyInContext(bitmap);
    EXPECT_EQ(ole::Dispatch(copy.Get("BitmapPicture")).Object().Get(), picture.Object().Get());
    EXPECT_FALSE(ole::Dispatch(copy.Get("MaskPicture")));
    EXPECT_EQ(copy.Get("Alignment").ToInt(), 2);

    ole::Dispatch handle = Source("GeoMedia.HandleStyle");
    handle.Put("HandleShape", 3);
    handle.Put("HandleMode", 1);
    handle.Put("Color", 0x00FF00);
    ole::Dispatch handleCopy = CopyInContext(handle);
    EXPECT_EQ(handleCopy.Get("HandleShape").ToInt(), 3);
    EXPECT_EQ(handleCopy.Get("HandleMode").ToInt(), 1);
    EXPECT_EQ(handleCopy.Get("Color").ToInt(), 0x00FF00);
}

// ScaleSequence needs an open context, here with factor 2; TearDown releases the context this test
// leaves open. The lower bound of 1 is kept, and integer elements are scaled too (3 and 5 give 6
// and 10). An empty variant, a byte array and an array with a text element throw.
TEST_F(CopyFixture, ScaleSequenceMultipliesEveryElementFromTheLowerBound) {
    kv::OpenCopyContext(Host(), 2.0);
    ole::Variant fromZero = Doubles({2, 1, 2});
    EXPECT_EQ(DoublesOf(kv::ScaleSequence(fromZero)), (std::vector<double>{4, 2, 4}));
    ole::Variant fromOne = Doubles({1.5, 3}, 1);
    ole::Variant scaled = kv::ScaleSequence(fromOne);
    EXPECT_EQ(scaled.Array().LBound(), 1);
    EXPECT_EQ(DoublesOf(scaled), (std::vector<double>{3, 6}));
    auto ints = ole::SafeArray::Variants(2);
    ints.Put(0, 3);
    ints.Put(1, 5);
    EXPECT_EQ(DoublesOf(kv::ScaleSequence(ole::Variant(ints))), (std::vector<double>{6, 10}));
    EXPECT_THROW(kv::ScaleSequence(ole::Variant()), kv::Error);
    EXPECT_THROW(kv::ScaleSequence(ole::Variant(ole::SafeArray::Bytes(2))), kv::Error);
    auto words = ole::SafeArray::Variants(1);
    words.Put(0, "zwei");
    EXPECT_THROW(kv::ScaleSequence(ole::Variant(words)), kv::Error);
}
