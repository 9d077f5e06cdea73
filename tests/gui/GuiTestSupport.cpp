/*
 * Gives the window tests a settings file in a fresh temporary folder and a watcher that answers
 * modal windows. TempStore writes through its own QSettings on that file, and Stored reads the
 * file back separately. ModalWatcher's timer checks the active modal widget every 10 ms whenever
 * an event loop runs, so a box shown by exec() inside a call is answered from that box's own loop.
 */
#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>

#include "settings/SettingsStore.h"

// store_ is declared after dir_ and fileName_, so Path() already names the temporary folder when
// the file is opened.
TempStore::TempStore(const QString& fileName)
    : settings(pembrask::DefaultSettings()),
      fileName_(fileName),
      store_(pembrask::OpenSettingsFile(Path().toStdString())) {}

void TempStore::Put(const QString& key, const QString& value) {
    // Every key gets the Software/Pembrask prefix, and syncing at once puts the value in the file
    // for anything that reads it separately.
    store_->setValue(QStringLiteral("Software/Pembrask/") + key, value);
    store_->sync();
}

QMap<QString, QString> TempStore::Stored() const {
    // A second QSettings on the same file shows what was written rather than the store's cache;
    // keys keep their Software/Pembrask prefix.
    QSettings fresh(Path(), QSettings::IniFormat);
    QMap<QString, QString> values;
    for (const QString& key : fresh.allKeys()) values[key] = fresh.value(key).toString();
    return values;
}

ModalWatcher::ModalWatcher() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalWatcher::Poll);
    timer_.start();
}

void ModalWatcher::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxes_.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else if (QAbstractButton* answer = box->button(answer_)) {
            answer->click();
        } else {
            box->reject();
        }
        return;
    }
    // One queued action per tick; a modal window left without one is closed after a while,
    // so that a faulty test fails instead of hanging.
    if (actions_.empty()) {
        // At 10 ms a tick this is about 3 s with a modal window open and nothing queued for it.
        if (++idleTicks_ > 300) {
            idleTicks_ = 0;
            modal->close();
        }
        return;
    }
    idleTicks_ = 0;
    Action action = std::move(actions_.front());
    actions_.pop_front();
    action(modal);
}
