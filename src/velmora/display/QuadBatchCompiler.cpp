/*
 * Flattens a display tree into a list of quad batches and, as a separate step, merges batches of
 * equal state. The walk is depth first in child order: containers pass matrix, alpha and blend
 * mode down in a Branch, and leaves copy their quads into the current batch. When a leaf's state
 * or quad count does not fit, the walk moves on to the next batch and does not return to earlier
 * ones. The vector is shared with the caller, and mBatchID marks the batch being filled.
 */
#include "velmora/display/QuadBatchCompiler.h"

#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Sprite3D.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/filters/FragmentFilterMode.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Log.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/system/NestingGuard.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/MatrixUtil.h"

namespace velmora::display {

void QuadBatchCompiler::compile(DisplayObject& object, Batches& quadBatches) {
    // Batch 0 must exist before the walk, since current() indexes it at once. Later reused batches
    // are reset only when nextBatch reaches them.
    if (quadBatches.empty()) {
        quadBatches.push_back(std::make_shared<QuadBatch>());
    } else {
        quadBatches[0]->reset();
    }
    QuadBatchCompiler compiler(quadBatches);
    // The root's own alpha and filter are left out; its blend mode is the
    // one its "auto" children take.
    const Branch root{geom::Matrix2D{}, 1.0, &object.blendMode(), object.blendModeId()};
    compiler.addContent(object, root, 1.0);
    // If the walk ends with mBatchID 1 and the vector holds five batches, the last three go.
    while (quadBatches.size() > static_cast<std::size_t>(compiler.mBatchID) + 1) {
        const auto surplus = std::move(quadBatches.back());
        quadBatches.pop_back();
        surplus->dispose();
    }
}

void QuadBatchCompiler::optimize(Batches& quadBatches) {
    for (std::size_t i = 0; i < quadBatches.size(); ++i) {
        QuadBatch& batch1 = *quadBatches[i];
        // j stays put after an erase, because the following batch has moved into its place. States
        // A, B, A become A, B, with the third batch's quads now drawn before B's.
        for (std::size_t j = i + 1; j < quadBatches.size();) {
            const auto batch2 = quadBatches[j];
            // Counted with all its quads, so that a merge never passes the limit.
            if (!batch1.isStateChange(batch2->tinted(), 1.0, batch2->texture().get(),
                                      batch2->smoothing(), batch2->blendMode(),
                                      batch2->numQuads())) {
                batch1.addQuadBatch(*batch2);
                batch2->dispose();
                quadBatches.erase(quadBatches.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
}

void QuadBatchCompiler::addObject(DisplayObject& object, const Branch& branch, bool ignoreFilter) {
    if (object.mask())
        native::trace("[Velmora] Masks are ignored on children of a flattened sprite.");
    auto* sprite = dynamic_cast<Sprite*>(&object);
    if (sprite && sprite->clipRect()) {
        native::trace("[Velmora] ClipRects are ignored on children of a flattened sprite.");
    }
    const auto filter = object.filter();
    if (filter && !ignoreFilter) {
        addFiltered(object, *filter, branch);
    } else {
        addContent(object, branch, object.alpha());
    }
}

void QuadBatchCompiler::addFiltered(DisplayObject& object, filters::FragmentFilter& filter,
                                    const Branch& branch) {
    // Adding order is drawing order, so ABOVE adds the object before the filter's output and BELOW
    // after it. Passing true keeps addObject from coming back here for the same filter.
    if (filter.mode() == filters::FragmentFilterMode::ABOVE) addObject(object, branch, true);
    const auto output = filter.compile(object);
    if (!output) throw native::TypeError::nullReference();
    // The output takes the object's branch as it stands; its own matrix is not applied.
    addObject(*output, branch, false);
    // Its quads are copied: an output that only this walk holds is released
    // now; one that the filter keeps (its cache) stays its own.
    if (output.use_count() == 1) output->dispose();
    if (filter.mode() == filters::FragmentFilterMode::BELOW) addObject(object, branch, true);
}

void QuadBatchCompiler::addContent(DisplayObject& object, const Branch& branch,
                                   double objectAlpha) {
    if (dynamic_cast<Sprite3D*>(&object)) {
        // Its children need the perspective at every draw, which one batch cannot carry.
        throw native::IllegalOperationError("Sprite3D objects cannot be flattened");
    }
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(&object)) {
        addChildren(*container, branch, objectAlpha);
        return;
    }
    auto* quad = dynamic_cast<Quad*>(&object);
    auto* batch = dynamic_cast<QuadBatch*>(&object);
    if (!quad && !batch) {
        throw native::Error("Unsupported display object: " + object.qualifiedClassName());
    }
    addLeaf(quad, batch, branch, objectAlpha);
}

void QuadBatchCompiler::addChildren(DisplayObjectContainer& container, const Branch& branch,
                                    double objectAlpha) {
    // Counted at each step: a filtered child's drawing may remove children.
    for (std::int32_t i = 0; i < container.numChildren(); ++i) {
        const auto child = container.getChildAt(i);
        // A skipped child's type is not checked either, so an unsupported object raises only when
        // it gets past this test.
        if (!child->hasVisibleArea()) continue;
        const bool inherits = child->blendModeId() == BlendMode::AUTO_ID;
        // A container of alpha 0.5 in a branch of 0.8 hands down 0.4; the child's own alpha is
        // left to addObject. The blend mode is passed as a pointer, so the object owning the name
        // must outlive the nested call.
        Branch childBranch{branch.matrix, branch.alpha * objectAlpha,
                           inherits ? branch.blendMode : &child->blendMode(),
                           inherits ? branch.blendModeId : child->blendModeId()};
        utils::MatrixUtil::prependMatrix(childBranch.matrix, child->matrix());
        native::system::NestingGuard::nestOrRaise([&] { addObject(*child, childBranch, false); },
                                                  "flatten a display tree");
    }
}

void QuadBatchCompiler::addLeaf(Quad* quad, QuadBatch* batch, const Branch& branch,
                                double objectAlpha) {
    // A lasting empty pointer gives untextured quads something to point at without copying a
    // shared pointer.
    static const std::shared_ptr<textures::Texture> noTexture;
    const std::shared_ptr<textures::Texture>* texture = &noTexture;
    native::NullableString imageSmoothing;
    const native::NullableString* smoothing = &imageSmoothing;
    bool tinted = false;
    std::int32_t numQuads = 1;
    if (quad) {
        if (auto* image = dynamic_cast<Image*>(quad)) {
            texture = &image->texture();
            imageSmoothing = image->smoothing();
        }
        tinted = quad->tinted();
    } else {
        texture = &batch->mTexture;
        smoothing = &batch->mSmoothing;
        tinted = batch->mTinted;
        numQuads = batch->mNumQuads;
    }
    // A batch is added whole or not at all: 500 quads arriving at 16000 would make 16500, above
    // 16383, so they start the next batch.
    if (current().isStateChangeFor(tinted, branch.alpha * objectAlpha, texture->get(), *smoothing,
                                   *branch.blendMode, branch.blendModeId, numQuads)) {
        nextBatch();
    }
    if (quad) {
        // Only the branch's alpha is passed, because addQuadPlaced multiplies by the quad's own.
        // With 0.5 for both, the test above sees 0.25 and the product here is 0.25 too.
        current().addQuadPlaced(*quad, branch.alpha, *texture, *smoothing, branch.matrix,
                                *branch.blendMode, branch.blendModeId);
    } else {
        current().addQuadBatchPlaced(*batch, branch.alpha, branch.matrix, *branch.blendMode,
                                     branch.blendModeId);
    }
}

void QuadBatchCompiler::nextBatch() {
    ++mBatchID;
    if (mBatches.size() <= static_cast<std::size_t>(mBatchID)) {
        mBatches.push_back(std::make_shared<QuadBatch>());
    }
    // A reused batch still holds an earlier compile's quads, which would otherwise stay in the
    // result.
    current().reset();
}

}  // namespace velmora::display
