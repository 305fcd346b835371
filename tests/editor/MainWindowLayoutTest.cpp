/*
 * Checks the functions that turn a scale and the loaded pictures into pixel rectangles, without
 * opening a window. Each table row holds a scale, the sizes of solid test pictures and the exact
 * rectangle or rectangles wanted; a parameterised test builds the pictures, calls the function and
 * compares whole pixels. The tables start from the embedded pictures' sizes at three scales and go
 * on to absent, one-pixel and very unequal pictures, where fallback and minimum sizes take over.
 */
#include <gtest/gtest.h>

#include "editor/MainWindowLayout.h"
#include "support/UiSnapshot.h"

namespace
{
// A stand-in picture of a pixel size; 0 x 0 is a missing picture.
struct Picture
{
    // The width alone decides whether there is a picture, so a row for an absent one needs width
    // 0.
    int width, height;

    juce::Image make() const { return width > 0 ? UiSnapshot::solidImage (width, height) : juce::Image(); }
};

// The embedded pictures' pixel sizes.
constexpr Picture arrow { 20, 23 }, unitBase { 2322, 1515 }, logo { 518, 258 }, none { 0, 0 };

struct ReleaseCase
{
    const char* name;
    float scale;
    Picture left, right;
    juce::Rectangle<int> downArrow, upArrow, valueField;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ReleaseCase; without it a failing row is printed as raw bytes.
void PrintTo (const ReleaseCase& row, std::ostream* out)
{
    *out << row.name << " at " << row.scale;
}
} // namespace

class ReleaseControls : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P (ReleaseControls, CentreTheFieldBetweenTheArrowsOnOneLine)
{
    const auto& row = GetParam();
    const auto layout = computeReleaseControlsLayout (row.scale, row.left.make(), row.right.make());
    EXPECT_EQ (layout.downArrow, row.downArrow);
    EXPECT_EQ (layout.upArrow, row.upArrow);
    EXPECT_EQ (layout.valueField, row.valueField);
}

// A picture takes a quarter of its pixels times the scale: the 20 x 23 arrow becomes 5 x 6 at 1.0.
// The gap then runs from 365 + 5 = 370 to 409, so a field 33 wide starts 3 pixels in, at 373. An
// absent arrow takes 20 x 20 and moves up to 195, which keeps its middle at 205.
INSTANTIATE_TEST_SUITE_P (
    Scales, ReleaseControls,
    ::testing::Values (
        ReleaseCase { "embedded arrows", 0.6f, arrow, arrow, { 219, 122, 3, 3 }, { 246, 122, 3, 3 }, { 224, 118, 20, 11 } },
        ReleaseCase { "embedded arrows", 1.0f, arrow, arrow, { 365, 202, 5, 6 }, { 409, 202, 5, 6 }, { 373, 196, 33, 19 } },
        ReleaseCase { "embedded arrows", 2.0f, arrow, arrow, { 730, 405, 10, 12 }, { 818, 405, 10, 12 },
                      { 746, 392, 66, 38 } },
        // The gap is then narrower than the field, which overlaps the arrows evenly.
        ReleaseCase { "no arrows", 1.0f, none, none, { 365, 195, 20, 20 }, { 409, 195, 20, 20 }, { 381, 196, 33, 19 } },
        ReleaseCase { "no left arrow", 1.0f, none, arrow, { 365, 195, 20, 20 }, { 409, 202, 5, 6 }, { 381, 196, 33, 19 } }));

namespace
{
struct AreaCase
{
    const char* name;
    float scale;
    Picture first, second;
    juce::Rectangle<int> expected;
};

void PrintTo (const AreaCase& row, std::ostream* out)
{
    *out << row.name << " at " << row.scale;
}

// tall and wide are each larger in one dimension only, which shows that width and height are
// maximised separately.
constexpr Picture tall { 100, 2000 }, wide { 2000, 100 }, speck { 1, 1 };
} // namespace

class UnitBaseArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P (UnitBaseArea, TakesTheLargerThemePicture)
{
    const auto& row = GetParam();
    EXPECT_EQ (computeUnitBaseBounds (row.scale, row.first.make(), row.second.make()), row.expected);
}

// Halves go to the even number: 2322 / 4 = 580.5 becomes 580, and 1515 * 2 / 4 = 757.5 becomes
// 758. The speck would scale to nothing and is held at one pixel.
INSTANTIATE_TEST_SUITE_P (
    Scales, UnitBaseArea,
    ::testing::Values (AreaCase { "embedded", 0.6f, unitBase, unitBase, { 69, 100, 348, 227 } },
                       AreaCase { "embedded", 1.0f, unitBase, unitBase, { 115, 167, 580, 379 } },
                       AreaCase { "embedded", 2.0f, unitBase, unitBase, { 230, 334, 1161, 758 } },
                       AreaCase { "alternate only", 1.0f, none, unitBase, { 115, 167, 580, 379 } },
                       AreaCase { "one tall, one wide", 1.0f, tall, wide, { 115, 167, 500, 500 } },
                       AreaCase { "a speck", 0.6f, speck, none, { 69, 100, 1, 1 } },
                       AreaCase { "none", 0.6f, none, none, { 69, 100, 1, 1 } },
                       AreaCase { "none", 1.0f, none, none, { 115, 167, 1, 1 } },
                       AreaCase { "none", 2.0f, none, none, { 230, 334, 2, 2 } }));

class LogoArea : public ::testing::TestWithParam<AreaCase> {};

// The first image stands in for the named logo, the second for the other three.
TEST_P (LogoArea, TakesTheLargestOfTheFourLogos)
{
    const auto& row = GetParam();
    const auto named = row.first.make(), rest = row.second.make();
    // The differing image goes into the first place and then into the last, so the result may not
    // depend on where the largest logo stands.
    EXPECT_EQ (computeLogoRepaintBounds (row.scale, named, rest, rest, rest), row.expected);
    EXPECT_EQ (computeLogoRepaintBounds (row.scale, rest, rest, rest, named), row.expected);
}

// Four absent logos give an empty rectangle, unlike the unit base, which keeps at least a pixel.
INSTANTIATE_TEST_SUITE_P (
    Scales, LogoArea,
    ::testing::Values (AreaCase { "embedded", 0.6f, logo, logo, { 204, 193, 78, 39 } },
                       AreaCase { "embedded", 1.0f, logo, logo, { 340, 321, 130, 64 } },
                       AreaCase { "embedded", 2.0f, logo, logo, { 680, 642, 259, 129 } },
                       AreaCase { "one logo only", 1.0f, logo, none, { 340, 321, 130, 64 } },
                       AreaCase { "tall and wide", 1.0f, tall, wide, { 340, 321, 500, 500 } },
                       AreaCase { "a speck", 0.6f, speck, none, { 204, 193, 1, 1 } },
                       AreaCase { "none", 1.0f, none, none, {} }));
