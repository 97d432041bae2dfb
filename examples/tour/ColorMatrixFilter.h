// A fragment filter of one's own: every pixel's colour through a 4 x 4
// matrix, given row by row (red, green, blue, alpha out; each row weighs the
// red, green, blue and alpha in). It works on premultiplied colour, so a
// matrix that only mixes the colour channels suits opaque pictures best.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "velmora/filters/FragmentFilter.h"

class ColorMatrixFilter : public velmora::filters::FragmentFilter {
public:
    // Made through FragmentFilter::create<ColorMatrixFilter>(matrix), which
    // assembles the program once the filter is complete.
    explicit ColorMatrixFilter(std::vector<double> matrix);

protected:
    void createPrograms() override;
    void activate(std::int32_t pass, Context3D& context,
                  velmora::textures::Texture& texture) override;

private:
    std::vector<double> mMatrix;
    std::shared_ptr<Program3D> mProgram;
};
