#pragma once
// The interface in Slovak throughout: the default locale (month and day
// names, numbers), Qt's own dialog texts from its Slovak catalogue, and the
// texts that catalogue lacks: the captions of the standard buttons and the
// kinds of entries in the file dialog's list.
class QCoreApplication;

namespace tarabuk {

// Once, before the first window is made.
void UseSlovakInterface(QCoreApplication& app);

}  // namespace tarabuk
