#include "ColorMatrixFilter.h"

#include <utility>

#include "velmora/native/display3D/Context3D.h"

ColorMatrixFilter::ColorMatrixFilter(std::vector<double> matrix)
    : FragmentFilter(1), mMatrix(std::move(matrix)) {}

// Runs on the current context, and again on each new one after a loss.
void ColorMatrixFilter::createPrograms() {
    // ft0: the input texture at this pixel; oc: each row of fc0..fc3 times ft0.
    mProgram = assembleProgram(
        "tex ft0, v0, fs0 <2d, clamp, linear, mipnone>\n"
        "m44 oc, ft0, fc0\n");
}

// Before each pass's draw: the quad, its matrix and the input texture are
// bound; the program and its constants are the filter's.
void ColorMatrixFilter::activate(std::int32_t, Context3D& context, velmora::textures::Texture&) {
    context.setProgram(mProgram);
    context.setProgramConstantsFromVector("fragment", 0, mMatrix, 4);
}
