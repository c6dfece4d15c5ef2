#include "support/window_fixture_qt.h"

#include <QAbstractItemModel>
#include <QTest>

#include "util/date.h"
#include "views/cursor_table_model_qt.h"

namespace tarabuk::test {

void WindowFixture::setUpWindowTest(const LocalDateTime& today, std::unique_ptr<RecordingMessages> boxes) {
  SetShortDateFormat(DateFormat("d.M.yyyy"));
  dir = std::make_unique<TempDir>();
  messages = boxes ? std::move(boxes) : std::make_unique<RecordingMessages>();
  clock = std::make_unique<FixedClock>(today);
  links.clear();
  ended = false;
  quits = 0;
}

void WindowFixture::tearDownWindowTest() {
  window.reset();
  dir.reset();
}

MainWindowPlaces WindowFixture::places() const {
  const std::filesystem::path& d = dir->path();
  return MainWindowPlaces{d, d / "Tarabuk.ini", d / "Tarabuk.reg", d, ShellFolders{d / "Tarabuk.reg", d, d}};
}

MainWindow& WindowFixture::makeWindow(const MainWindowPlaces& where) {
  window = std::make_unique<MainWindow>(where, *messages, *clock);
  window->endProgramHandler = [this] { ended = true; };
  window->quitEventLoop = [this] { ++quits; };
  window->openLink = [this](const std::string& link) { links.push_back(link); };
  return *window;
}

void WindowFixture::showWindow() {
  window->openTables();
  window->resize(1280, 800);
  window->show();
  window->activateFirstTime();
}

MainWindow& WindowFixture::openWindow(const MainWindowPlaces& where) {
  makeWindow(where);
  showWindow();
  return *window;
}

void WindowFixture::chooseNode(const QString& text) {
  if (!window->chooseFolderNode(text)) QFAIL(qPrintable("no node " + text));
}

QStringList WindowFixture::listed(CursorTableView* list, int column) {
  QStringList out;
  const QAbstractItemModel* model = list->model();
  for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, column).data().toString();
  return out;
}

}  // namespace tarabuk::test
