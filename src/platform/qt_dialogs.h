// The boxes as QMessageBox, application-modal and centred on the screen.
#pragma once

#include "platform/dialogs.h"

namespace platform {

class QtDialogs : public Dialogs {
  public:
    void information(const QString& text) override;
    void errorBox(const QString& text) override;
};

} // namespace platform
