/*
 * Builds small trees of display objects and checks what the tree promises after each change: child
 * order, parent links, the stage a node reports, who hears that it reached the stage, and when the
 * revision stamp grows. Sprites serve as containers and named shapes as leaves, so the order of
 * children or of events can be compared as one string of names. A container shares ownership of
 * its children, while the parent link owns nothing and has to be cleared on removal or when the
 * container dies. The later cases cover release of very deep chains and listeners that alter the
 * tree while it is being announced.
 */
#include "velmora/native/display/DisplayObjectContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Function.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Shape.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/events/Event.h"

namespace {

using velmora::native::display::DisplayObject;
using velmora::native::display::Shape;
using velmora::native::display::Sprite;

// The children's names in order, such as "a b c".
std::string namesOf(const Sprite& sprite) {
    std::string names;
    for (int i = 0; i < sprite.numChildren(); ++i) {
        // The separator goes before each name but the first, so an empty container yields an empty
        // string. The parentheses matter: without them the conditional would take the whole sum as
        // its last operand and drop the later names.
        names += (i ? " " : "") + sprite.getChildAt(i)->name();
    }
    return names;
}

std::shared_ptr<Shape> shapeNamed(const std::string& name) {
    auto shape = std::make_shared<Shape>();
    shape->setName(name);
    return shape;
}

TEST(DisplayObjectContainerTest, ChildrenKeepTheirOrderAndMoveBetweenContainers) {
    auto first = std::make_shared<Sprite>();
    auto second = std::make_shared<Sprite>();
    auto a = shapeNamed("a"), b = shapeNamed("b"), c = shapeNamed("c");
    EXPECT_EQ(first->addChild(a), a);
    first->addChild(b);
    first->addChild(c);
    EXPECT_EQ(namesOf(*first), "a b c");
    EXPECT_EQ(a->parent(), first.get());

    first->addChild(a);  // again: moves to the top
    // Still three names: the child gives up index 0 before it is appended, so b and c move down
    // and no duplicate remains.
    EXPECT_EQ(namesOf(*first), "b c a");

    second->addChild(b);  // leaves the first container
    EXPECT_EQ(namesOf(*first), "c a");
    EXPECT_EQ(namesOf(*second), "b");
    EXPECT_EQ(b->parent(), second.get());

    EXPECT_EQ(first->removeChild(c), c);
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(namesOf(*first), "a");
}

TEST(DisplayObjectContainerTest, RefusedOperationsRaiseAndChangeNothing) {
    auto root = std::make_shared<Sprite>();
    auto middle = std::make_shared<Sprite>();
    auto leaf = shapeNamed("leaf");
    auto stranger = shapeNamed("stranger");
    root->addChild(middle);
    middle->addChild(leaf);
    // The operation is a std::function without a result, so calls with different return types fit
    // in one table.
    struct Case {
        const char* name;
        std::function<void()> operation;
        int errorID;
    };
    // The lambdas refer to the locals above and run only in the loop below. Root has the single
    // child middle, so 0 is the one valid index and 1 is already past the end.
    const Case cases[] = {
        {"add null", [&] { root->addChild(nullptr); }, 2007},
        {"remove null", [&] { root->removeChild(nullptr); }, 2007},
        {"add itself", [&] { middle->addChild(middle); }, 2024},
        {"add its parent", [&] { middle->addChild(root); }, 2024},
        {"remove a grandchild", [&] { root->removeChild(leaf); }, 2025},
        {"remove a stranger", [&] { root->removeChild(stranger); }, 2025},
        {"child at -1", [&] { root->getChildAt(-1); }, 2006},
        {"child at the count", [&] { root->getChildAt(1); }, 2006},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.operation();
            // Not fatal, so the state of the tree is still checked after a call that was wrongly
            // accepted.
            ADD_FAILURE() << "accepted";
        } catch (const velmora::native::Error& e) {
            EXPECT_EQ(e.errorID(), c.errorID) << e.message();
        }
        // The cases share one tree and never rebuild it, so these checks run after each one: a
        // refused call that left a trace shows up under its own name.
        EXPECT_EQ(root->numChildren(), 1);
        EXPECT_EQ(middle->parent(), root.get());
        EXPECT_EQ(leaf->parent(), middle.get());
        EXPECT_EQ(root->parent(), nullptr);
    }
    // The loop catches the common base class and compares only numbers. These three lines check
    // the concrete type behind the errors 2007, 2024 and 2006.
    EXPECT_THROW(root->addChild(nullptr), velmora::native::TypeError);
    EXPECT_THROW(middle->addChild(root), velmora::native::ArgumentError);
    EXPECT_THROW(root->getChildAt(5), velmora::native::RangeError);
}

TEST(DisplayObjectContainerTest, ContainsItselfAndEveryDescendant) {
    auto root = std::make_shared<Sprite>();
    auto middle = std::make_shared<Sprite>();
    auto leaf = shapeNamed("leaf");
    root->addChild(middle);
    middle->addChild(leaf);
    // A null pointer is an ordinary question here and answers false, whereas adding or removing
    // null raises.
    const std::pair<std::shared_ptr<DisplayObject>, bool> cases[] = {
        {root, true},
        {middle, true},
        {leaf, true},
        {shapeNamed("stranger"), false},
        {nullptr, false}};
    for (const auto& [object, expected] : cases) {
        EXPECT_EQ(root->contains(object), expected);
    }
    // Containment looks downwards only: a child does not contain its parent.
    EXPECT_FALSE(middle->contains(root));
}

TEST(DisplayObjectContainerTest, ChildrenOutliveTheirContainerWithoutAParent) {
    auto leaf = shapeNamed("leaf");
    auto root = std::make_shared<Sprite>();
    root->addChild(leaf);
    // This was the only owner, so the container is destroyed here while the test still holds the
    // leaf. The parent link must be cleared in that moment, or it would name a dead object.
    root.reset();
    EXPECT_EQ(leaf->parent(), nullptr);
}

// A deep chain goes without a stack frame per level (the sanitized build's
// stack ends long before this depth), and a part still held elsewhere keeps
// its own children but loses its parent.
TEST(DisplayObjectContainerTest, ADeepChainIsReleasedAndAHeldPartKeepsItsChildren) {
    constexpr int DEPTH = 100000;
    // Built from the bottom up, so that each addition looks at one level.
    auto leaf = shapeNamed("leaf");
    auto deepest = std::make_shared<Sprite>();
    deepest->addChild(leaf);
    // Watches the lowest sprite without keeping it alive, so its expiry shows that the chain was
    // really freed.
    std::weak_ptr<Sprite> deepestSeen = deepest;
    std::shared_ptr<Sprite> root = deepest, held, heldChild;
    // Starts at 1 because the deepest sprite is already the first level, which makes DEPTH sprites
    // in all.
    for (int i = 1; i < DEPTH; ++i) {
        auto above = std::make_shared<Sprite>();
        above->addChild(root);
        // Before step i, root is the i-th sprite from the bottom. So heldChild is number 50000 and
        // held is number 50001, its direct parent, with 49999 sprites above them.
        if (i == DEPTH / 2) heldChild = root;
        if (i == DEPTH / 2 + 1) held = root;
        root = above;
    }
    // The local pointer has to go first, or the deepest sprite would outlive the chain and the
    // expiry check at the end would fail.
    deepest.reset();
    // Releases the sprites above the held one. The release stops there because the test shares
    // ownership of that sprite.
    root.reset();
    EXPECT_EQ(held->parent(), nullptr);
    ASSERT_EQ(held->numChildren(), 1);
    EXPECT_EQ(held->getChildAt(0), heldChild);
    EXPECT_EQ(heldChild->parent(), held.get());
    EXPECT_FALSE(deepestSeen.expired());  // still below the held part
    // Dropped before its parent, so that the next line frees the whole lower half in one go, again
    // tens of thousands of levels deep.
    heldChild.reset();
    held.reset();
    EXPECT_TRUE(deepestSeen.expired());
    EXPECT_EQ(leaf->parent(), nullptr);
}

// "addedToStage" goes to a subtree once it reaches the stage, parents first;
// a subtree added off the stage hears nothing, and stage() follows.
TEST(DisplayObjectContainerTest, ASubtreeThatReachesTheStageKnowsItAndHearsOfIt) {
    auto stage = std::make_shared<velmora::native::display::Stage>(100, 100);
    auto overlay = std::make_shared<Sprite>();
    auto panel = std::make_shared<Sprite>();
    auto label = shapeNamed("label");
    panel->setName("panel");
    overlay->setName("overlay");
    std::string heard;
    // The list type is spelled out because sprites and a shape have no common element type that
    // could be deduced from the braces.
    for (const std::shared_ptr<DisplayObject>& object :
         std::initializer_list<std::shared_ptr<DisplayObject>>{overlay, panel, label}) {
        // The listener captures a plain pointer. A shared one, stored in the object's own
        // listener, would form a cycle and keep the object alive.
        DisplayObject* raw = object.get();
        object->addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                                 velmora::native::Function::of([&heard, raw] {
                                     heard += (heard.empty() ? "" : " ") + raw->name();
                                 }));
    }
    overlay->addChild(panel);
    panel->addChild(label);
    EXPECT_EQ(heard, "");
    EXPECT_EQ(label->stage(), nullptr);

    // One call at the top of the subtree is enough to tell all three objects, in order from parent
    // to child.
    stage->addChild(overlay);
    EXPECT_EQ(heard, "overlay panel label");
    EXPECT_EQ(label->stage(), stage);
    EXPECT_EQ(stage->stage(), stage);

    // Emptied so that a second announcement to overlay, panel or label would show up beside
    // "late".
    heard.clear();
    auto late = shapeNamed("late");
    late->addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                           velmora::native::Function::of([&heard] { heard += "late"; }));
    panel->addChild(late);  // already on the stage: only the new child hears
    EXPECT_EQ(heard, "late");

    // Removing the top of the subtree also takes the stage away from the label two levels below.
    stage->removeChild(overlay);
    EXPECT_EQ(label->stage(), nullptr);
}

// A listener that takes the tree apart cannot break the announcement: the
// objects were listed first, and each still hears once.
TEST(DisplayObjectContainerTest, AListenerThatRemovesObjectsDoesNotCutTheAnnouncement) {
    auto stage = std::make_shared<velmora::native::display::Stage>(10, 10);
    auto parent = std::make_shared<Sprite>();
    auto child = shapeNamed("child");
    parent->addChild(child);
    int childHeard = 0;
    // The parent hears first, so its listener detaches the child before the child's own turn
    // comes.
    parent->addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                             velmora::native::Function::of([&] { parent->removeChild(child); }));
    child->addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                            velmora::native::Function::of([&] { ++childHeard; }));
    stage->addChild(parent);
    // Exactly one: the child is neither skipped because it left the tree nor told twice.
    EXPECT_EQ(childHeard, 1);
    EXPECT_EQ(parent->numChildren(), 0);
}

// What a renderer relies on to skip unchanged frames: every change of what an
// object shows renews its stamp, and nothing else does.
TEST(DisplayObjectContainerTest, ChangesRenewTheRevisionStamp) {
    auto sprite = std::make_shared<Sprite>();
    auto shape = shapeNamed("s");
    struct Case {
        const char* name;
        std::function<void()> change;
        const DisplayObject* changed;
    };
    // The rows run in order and share their objects: "remove" needs the child that "add" put in.
    // For these two the stamp is read from the container, since its list of children is what
    // changed.
    const Case cases[] = {
        {"x", [&] { shape->setX(1); }, shape.get()},
        {"scale", [&] { shape->setScaleY(2); }, shape.get()},
        {"alpha", [&] { shape->setAlpha(0.5); }, shape.get()},
        {"visible", [&] { shape->setVisible(false); }, shape.get()},
        {"graphics", [&] { shape->graphics().drawRect(0, 0, 1, 1); }, shape.get()},
        {"add", [&] { sprite->addChild(shape); }, sprite.get()},
        {"remove", [&] { sprite->removeChild(shape); }, sprite.get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = c.changed->revision();
        c.change();
        // Only growth is required, not a step of one, so a change may renew the stamp more than
        // once.
        EXPECT_GT(c.changed->revision(), before);
    }
    const auto before = shape->revision();
    // A name is not drawn, so renaming must leave the stamp alone.
    shape->setName("renamed");
    EXPECT_EQ(shape->revision(), before);
}

}  // namespace
