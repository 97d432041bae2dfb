// A deep chain of sprites released, measured or marked 3D on the main thread
// of a process whose address space is limited to a few mebibytes beyond what
// it maps (the soft RLIMIT_AS, set here, after the chain is built): the case
// of a program run under such a limit, where no stack segment can be had.
//
//   limited_main_thread release DEPTH   releases the chain and writes
//       "released N of DEPTH, in order" (first to last, each with its
//       parent link null as it went) or "..., out of order"
//   limited_main_thread measure DEPTH   measures it and writes "refused: "
//       and the error raised, or "measured"
//   limited_main_thread mark DEPTH      adds it to a 3D sprite and writes
//       "refused: " and the error raised, or "added", then "unchanged" when
//       the chain is as it was (no parent, no 3D mark at its bottom)
//
// Status 0 once all is written; 2 on wrong arguments or when the address
// space could not be limited.
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "support/AddressSpace.h"
#include "velmora/display/DisplayTestSupport.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Sprite3D.h"
#include "velmora/native/Error.h"

namespace {

// "refused: " and the error that call raised, or done when it raised none.
std::string outcome(const std::function<void()>& call, const char* done) {
    try {
        call();
    } catch (const velmora::native::Error& error) {
        return std::string("refused: ") + error.what();
    }
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc == 3 ? argv[1] : "";
    const int depth = argc == 3 ? std::atoi(argv[2]) : 0;
    if ((what != "release" && what != "measure" && what != "mark") || depth < 1) {
        std::cerr << "usage: limited_main_thread release|measure|mark DEPTH\n";
        return 2;
    }
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(depth));
    int made = 0;
    velmora::display::Sprite* bottom = nullptr;
    auto root = displaytest::deepChain(
        depth, [&] { return std::make_shared<displaytest::RecordingSprite>(made++, order); },
        bottom);
    bottom->addChild(displaytest::quadAt(1, 2, 3, 4, 0xFF0000));
    const auto threeD = std::make_shared<velmora::display::Sprite3D>();
    // Less than a segment's smallest size: none can be had.
    if (!testsupport::limitAddressSpace(std::size_t{2} << 20)) {
        std::cerr << "the address space could not be limited\n";
        return 2;
    }
    std::string report;
    if (what == "release") {
        root.reset();
        bool inOrder = true;
        for (std::size_t i = 0; i < order.size(); ++i)
            inOrder = inOrder && order[i] == static_cast<int>(i);
        report = "released " + std::to_string(order.size()) + " of " + std::to_string(depth) +
                 (inOrder ? ", in order" : ", out of order");
    } else if (what == "measure") {
        report = outcome([&] { root->bounds(); }, "measured");
    } else {
        report = outcome([&] { threeD->addChild(root); }, "added");
        if (!root->parent() && !bottom->is3D()) report += "\nunchanged";
    }
    // The rest (the chain's release, the sanitizers' checks at exit) has
    // memory again.
    if (!testsupport::unlimitAddressSpace()) {
        std::cerr << "the address space could not be given back\n";
        return 2;
    }
    std::cout << report << std::endl;
    return 0;
}
