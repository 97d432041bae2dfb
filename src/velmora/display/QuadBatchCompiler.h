// The flattening walk behind QuadBatch::compile: an object and its subtree as
// quad batches, in the object's own space (its own transformation, alpha and
// filter left out; its blend mode handed down to children whose mode is
// "auto"), and the merge of batches of equal state after it. One compiler
// serves one walk.
//
//   std::vector<std::shared_ptr<QuadBatch>> batches;
//   QuadBatchCompiler::compile(*sprite, batches);   // what QuadBatch::compile does
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/display/BlendMode.h"
#include "velmora/geom/Matrix2D.h"

namespace velmora::filters {
class FragmentFilter;
}

namespace velmora::display {

class DisplayObject;
class DisplayObjectContainer;
class Quad;
class QuadBatch;

class QuadBatchCompiler {
public:
    using Batches = std::vector<std::shared_ptr<QuadBatch>>;

    // The batches already in the vector are reset and reused, new ones
    // appended, surplus ones disposed and removed; batch 0 always stays. See
    // QuadBatch::compile for the errors.
    static void compile(DisplayObject& object, Batches& quadBatches);
    // Merges every later batch of equal state into an earlier one (see
    // QuadBatch::optimize).
    static void optimize(Batches& quadBatches);

private:
    // What a branch of the walk hands down to its objects.
    struct Branch {
        geom::Matrix2D matrix;
        double alpha;
        const std::string* blendMode;
        BlendMode::Id blendModeId;
    };

    explicit QuadBatchCompiler(Batches& quadBatches) : mBatches(quadBatches) {}

    // One object below the root (its filter skipped when ignoreFilter).
    void addObject(DisplayObject& object, const Branch& branch, bool ignoreFilter);
    // What the object holds, after its own filter was dealt with.
    void addContent(DisplayObject& object, const Branch& branch, double objectAlpha);
    // The object with its filter's output above or below it.
    void addFiltered(DisplayObject& object, filters::FragmentFilter& filter, const Branch& branch);
    void addChildren(DisplayObjectContainer& container, const Branch& branch, double objectAlpha);
    // A quad, or the quads of a batch, into the current batch or a new one.
    void addLeaf(Quad* quad, QuadBatch* batch, const Branch& branch, double objectAlpha);
    QuadBatch& current() { return *mBatches[static_cast<std::size_t>(mBatchID)]; }
    // Moves to the next batch, made or reset.
    void nextBatch();

    Batches& mBatches;
    std::int32_t mBatchID = 0;
};

}  // namespace velmora::display
