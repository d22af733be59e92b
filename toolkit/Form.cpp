#include "toolkit/Form.h"

namespace tk {

Form::Form(Application& application, std::string caption, int clientWidth, int clientHeight, FontDescription font)
    : application_(application),
      caption_(std::move(caption)),
      clientWidth_(clientWidth),
      clientHeight_(clientHeight),
      font_(std::move(font)) {}

}  // namespace tk
