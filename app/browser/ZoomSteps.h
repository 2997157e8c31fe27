#pragma once

// The zoom levels of a page, in percent of its normal size: the steps desktop browsers use,
// from a quarter to five times the size.
namespace ZoomSteps {

constexpr int Normal = 100;
constexpr int Smallest = 25;
constexpr int Largest = 500;

// The next step above percent (the largest stays the largest). A level between two steps
// goes to the step above it.
int In(int percent);
// The next step below percent (the smallest stays the smallest).
int Out(int percent);
// Whether percent is a level a page may be shown at (one of the steps).
bool IsStep(int percent);

}  // namespace ZoomSteps
