// A bitmap filter for tests of user code that runs during a drawing: it runs
// its step the first time one of its copies applies, and otherwise changes
// nothing. A field keeps copies of its filters, which share the step.
//
//   field->setFilters({std::make_shared<StepFilter>([&] { field->setFilters({}); })});
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "velmora/native/filters/BitmapFilter.h"

class StepFilter : public velmora::native::filters::BitmapFilter {
public:
    explicit StepFilter(std::function<void()> step)
        : mStep(std::make_shared<std::function<void()>>(std::move(step))) {}
    std::optional<double> property(std::string_view) const override { return std::nullopt; }
    std::shared_ptr<BitmapFilter> clone() const override {
        return std::shared_ptr<StepFilter>(new StepFilter(mStep));
    }
    Margins margins() const override { return {}; }
    // Counts its applications after the step, as a filter that goes on
    // working once its step returned.
    void apply(const velmora::native::display::PixelCanvas&, const Area&) const override {
        if (const auto step = std::exchange(*mStep, nullptr)) step();
        ++mApplications;
    }

private:
    explicit StepFilter(std::shared_ptr<std::function<void()>> step) : mStep(std::move(step)) {}

    std::shared_ptr<std::function<void()>> mStep;
    mutable int mApplications = 0;
};
