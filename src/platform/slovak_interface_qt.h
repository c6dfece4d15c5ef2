#pragma once
// The interface in Slovak throughout: the default locale (month and day
// names, numbers), Qt's own dialog texts from its Slovak catalogue, and the
// captions of the standard buttons, which that catalogue lacks.
class QCoreApplication;

namespace tarabuk {

// Once, before the first window is made.
void UseSlovakInterface(QCoreApplication& app);

}  // namespace tarabuk
