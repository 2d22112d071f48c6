#pragma once

namespace korvis::ui {

// `layout` without margins or spacing, returned for chaining: the kit's elements place their
// own gaps.
template<typename Layout> Layout *bare(Layout *layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace korvis::ui
