/*
 * Forwards calls to a shared, immutable body and decides when two function values count as the
 * same. A null body has length 0, is not alive and raises an error when called.
 */
#include "velmora/native/Function.h"

#include "velmora/native/utils/getQualifiedClassName.h"

namespace velmora::native {

void detail::coercionFailed(const Value& value, const std::type_info& type) {
    throw TypeError::coercionFailed(value, utils::getQualifiedClassName(type));
}

struct Function::BodyImpl : Function::Impl {
    Body body;
    Value invoke(std::span<const Value> args) const override { return body(args); }
};

int Function::length() const {
    return mImpl ? mImpl->length : 0;
}

bool Function::alive() const {
    return mImpl && mImpl->alive();
}

Function Function::weakened() const {
    if (!mImpl) return *this;
    // The copy keeps the method key, so a listener stored weakly still equals the strong binding
    // later used to remove it.
    auto weak = mImpl->weakCopy();
    return weak ? Function(std::move(weak)) : *this;
}

Value Function::call(std::span<const Value> args) const {
    if (!mImpl) throw TypeError::nullReference();
    return mImpl->invoke(args);
}

Function Function::fromBody(int declaredLength, Body body) {
    auto impl = std::make_shared<BodyImpl>();
    impl->length = declaredLength < 0 ? 0 : declaredLength;
    impl->body = std::move(body);
    return Function(std::move(impl));
}

bool operator==(const Function& a, const Function& b) {
    if (a.mImpl == b.mImpl) return true;
    if (!a.mImpl || !b.mImpl) return false;
    const auto& x = *a.mImpl;
    const auto& y = *b.mImpl;
    // Lambdas and raw bodies leave object null, so two made separately never match, even from
    // identical code; only copies sharing one body do.
    return x.object != nullptr && x.object == y.object && x.methodType && y.methodType &&
           *x.methodType == *y.methodType && x.methodBytes == y.methodBytes;
}

}  // namespace velmora::native
