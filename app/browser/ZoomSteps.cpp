/*
 * Finds neighbouring levels by binary search, so Steps must stay in ascending order.
 */
#include "app/browser/ZoomSteps.h"

#include <algorithm>
#include <array>

namespace ZoomSteps {
namespace {

constexpr std::array<int, 17> Steps{25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400, 500};

}  // namespace

int In(int percent)
{
    // A step equal to percent is passed over: 100 and 105 both give 110.
    const auto above = std::upper_bound(Steps.begin(), Steps.end(), percent);
    return above == Steps.end() ? Steps.back() : *above;
}

int Out(int percent)
{
    // 105 finds 110 and steps back to 100; 100 finds itself and gives 90.
    const auto atOrAbove = std::lower_bound(Steps.begin(), Steps.end(), percent);
    return atOrAbove == Steps.begin() ? Steps.front() : *(atOrAbove - 1);
}

bool IsStep(int percent) { return std::binary_search(Steps.begin(), Steps.end(), percent); }

}  // namespace ZoomSteps
