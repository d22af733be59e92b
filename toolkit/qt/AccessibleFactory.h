#pragma once

namespace tk::qt {

// Makes assistive technology read our widgets through our own interfaces: a
// LabelWidget through LabelAccessible, a FormWindow through FormAccessible. Once per
// process; each such widget calls it before it is read.
void installAccessibleFactory();

}  // namespace tk::qt
