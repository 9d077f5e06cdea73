#include "app/ParametersDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "app/ErrorBox.h"
#include "app/RadioGroup.h"
#include "app/WidgetNames.h"
#include "base/Int32.h"
#include "settings/SettingsStore.h"

using pembrask::RunSettings;
using pembrask::SettingInfo;
using pembrask::SettingKind;
using pembrask::SettingPage;
using pembrask::SettingWidget;

namespace {

// A database is named without its file endings: "db/N315.nin", "db/N315.nsq" and the volume
// "db/big.00.nin" name "db/N315" and "db/big"; an alias "db/all.nal" names "db/all".
QString DatabaseNameOf(const QString& file) {
    static const QRegularExpression ending(
        QStringLiteral("(\\.[0-9]{2,})?\\.n(al|in|sq|hr|hd|hi|nd|ni|og|os|ot|tf|to|db|js)$"));
    QString name = file;
    name.remove(ending);
    return name;
}

// The text settings are paths and scheduler words: held as the file system spells them
// (UTF-8 here), so that a folder named "Données" is found again.
QString PathText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
std::string PathBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QLabel* NewLabel(const char* name, const QString& caption, QWidget* page) {
    auto* label = new QLabel(caption, page);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The number fields take leading blanks, as a number typed after a stray space is still the
// number the user meant; anything else that is not a whole 32-bit integer is refused.
bool ParseField(const QString& text, const SettingInfo& info, int32_t& value) {
    // A field whose 0 has a name takes the name, or nothing, for 0.
    const QString trimmed = text.trimmed();
    if (info.dialog.zeroMeans &&
        (trimmed.isEmpty() ||
         trimmed.compare(QString::fromLatin1(info.dialog.zeroMeans), Qt::CaseInsensitive) == 0)) {
        value = 0;
        return true;
    }
    std::string bytes = PathBytes(text);
    const size_t first = bytes.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    return pembrask::ParseInt32(bytes.substr(first), value);
}

// Opens the file dialog in the folder of the field's file, taken against the current
// directory, with the file's name proposed, so that confirming at once gives back the same
// file. A folder that does not exist yet (the outputs before a first run) opens at its nearest
// existing parent, with the rest of the path as the name.
void ProposeFile(QFileDialog& dialog, const QString& fieldText) {
    if (fieldText.isEmpty()) {
        dialog.setDirectory(QDir::currentPath());
        return;
    }
    const QFileInfo file(QDir::cleanPath(QDir::current().absoluteFilePath(fieldText)));
    QString folder = file.path();
    QString name = file.fileName();
    while (!QFileInfo(folder).isDir()) {
        const QFileInfo missing(folder);
        name = missing.fileName() + QLatin1Char('/') + name;
        folder = missing.path();
    }
    dialog.setDirectory(folder);
    dialog.selectFile(name);
}

constexpr int kFieldGap = 16;       // below a field whose caption stands above it
constexpr int kSwitchSpacing = 12;  // between settings that share a line

}  // namespace

// How a sheet lays out its settings. Sizes are pixels at a font whose average character is 5
// pixels wide; the widths and side margins follow the font in use. The grid's columns are
// caption, field and browse button; where captions stand above their fields (General), the
// field takes the first column.
struct ParametersDialog::Sheet {
    SettingPage page;
    const char* name;  // the sheet's object name
    const char* hint;  // the tool tip of its tab and of the sheet
    int sideMargin;
    int topMargin;          // and bottom
    int horizontalSpacing;  // -1: the style's
    int verticalSpacing;    // -1: the style's
    int columnWidths[2];    // the least widths of the first two columns; 0: as their widgets need
    bool captionsAbove;     // each caption on a line above its field, with a gap below the field
    bool settingsLow;       // the spare height above the settings rather than below them
    int captionGap;         // space after a caption beside its field
    bool orientationNote;   // the note on which way round probes are read, below the settings
};

ParametersDialog::ParametersDialog(RunSettings& settings, QSettings& store, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      store_(store),
      runFileDialog_([](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; }) {
    setObjectName(QString::fromLatin1(widget_names::kParametersDialog));
    setWindowTitle(QStringLiteral("Parameters"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    // The sizes below are pixels at a font whose average character is 5 pixels wide; they
    // follow the font actually in use.
    scale_ = qMax<qreal>(1.0, fontMetrics().averageCharWidth() / 5.0);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QString::fromLatin1(widget_names::kPages));
    pages_->setTabPosition(QTabWidget::West);
    // The sheet grows until every tab shows, rather than hiding tabs behind scroll arrows.
    pages_->setUsesScrollButtons(false);
    static const Sheet kSheets[] = {
        {SettingPage::General,
         widget_names::kGeneralPage,
         "General",
         24,
         14,
         0,
         -1,
         {193, 0},
         true,
         false,
         0,
         false},
        {SettingPage::Specificity,
         widget_names::kSpecificityPage,
         "Accuracy",
         24,
         12,
         -1,
         12,
         {175, 0},
         false,
         false,
         0,
         false},
        {SettingPage::Efficiency,
         widget_names::kSensitivityPage,
         "Consistency",
         16,
         12,
         -1,
         18,
         {166, 0},
         false,
         false,
         0,
         true},
        // The settings sit low on the sheet, as the first four always have.
        {SettingPage::Blast,
         widget_names::kBlastPage,
         "Network",
         16,
         12,
         0,
         12,
         {0, 121},
         false,
         true,
         8,
         false},
    };
    for (const Sheet& sheet : kSheets) BuildSheet(sheet);
    pages_->setCurrentIndex(0);
    for (const Field& field : fields_) {
        if (!field.info->dialog.onlyWith) continue;
        const Field& source = FieldOf(pembrask::SettingOf(field.info->dialog.onlyWith));
        if (auto* combo = qobject_cast<QComboBox*>(source.widget)) {
            connect(combo, &QComboBox::currentIndexChanged, this,
                    &ParametersDialog::FollowOnlyWith);
        } else if (auto* edit = qobject_cast<QLineEdit*>(source.widget)) {
            connect(edit, &QLineEdit::textChanged, this, &ParametersDialog::FollowOnlyWith);
        }
    }

    // The page control fills the dialog above a strip that holds the two buttons.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(pages_);
    BuildButtons();
    auto* strip = new QHBoxLayout;
    const int stripMargin = qRound(8 * fontMetrics().height() / 13.0);
    strip->setContentsMargins(0, stripMargin, 0, stripMargin);
    strip->addStretch(53);
    strip->addWidget(okButton_);
    strip->addStretch(45);
    strip->addWidget(cancelButton_);
    strip->addStretch(49);
    layout->addLayout(strip);
    // Focus walks each sheet's settings in their Tab order (ChainTabOrder); the buttons come
    // after the page control.
    if (lastTabStop_) setTabOrder(lastTabStop_, okButton_);
    setTabOrder(okButton_, cancelButton_);

    // The dialog is 297 by 321 pixels at an 8-point font (13 pixels a line), the size users
    // know it at. It grows with the font and with what its sheets hold, and keeps that
    // upright shape: what the fields need sets the width, the proportion then the height.
    const QSize needed = sizeHint();
    const int width = qMax(needed.width(), qRound(297 * scale_));
    const int height =
        std::max({needed.height(), 321 * fontMetrics().height() / 13, (width * 321 + 296) / 297});
    setFixedSize(width, height);

    FillFields();
}

QLineEdit* ParametersDialog::NewTextField(const char* name, QWidget* page) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QLineEdit* ParametersDialog::NewNumberField(const char* name, QWidget* page, int32_t widest) {
    QLineEdit* edit = NewTextField(name, page);
    // The frame and the text margins take about 12 pixels besides the digits.
    const int digits = edit->fontMetrics().horizontalAdvance(QString::number(widest)) + 12;
    edit->setFixedWidth(qMax(qRound(25 * scale_), widest > 0 ? digits : 0));
    return edit;
}

QToolButton* ParametersDialog::NewBrowseButton(const char* name, QWidget* page) {
    auto* button = new QToolButton(page);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    button->setAutoRaise(true);
    // A browse button is reached with the mouse; the keyboard walks the fields only.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void ParametersDialog::BuildSheet(const Sheet& sheet) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(sheet.name));
    const int index = pages_->addTab(page, QString::fromLatin1(pembrask::PageName(sheet.page)));
    // The sheet's own tool tip is what its controls show too: those without one of their own
    // hand the request to their parent.
    page->setToolTip(QString::fromLatin1(sheet.hint));
    pages_->setTabToolTip(index, QString::fromLatin1(sheet.hint));

    const std::vector<const SettingInfo*> rows = pembrask::SettingsOnPage(sheet.page);
    for (const SettingInfo* info : rows) AddField(*info, page, sheet);

    auto* grid = new QGridLayout(page);
    const int side = qRound(sheet.sideMargin * scale_);
    grid->setContentsMargins(side, sheet.topMargin, side, sheet.topMargin);
    if (sheet.horizontalSpacing >= 0) grid->setHorizontalSpacing(sheet.horizontalSpacing);
    if (sheet.verticalSpacing >= 0) grid->setVerticalSpacing(sheet.verticalSpacing);
    for (int column = 0; column < 2; ++column) {
        if (sheet.columnWidths[column] > 0) {
            grid->setColumnMinimumWidth(column, qRound(sheet.columnWidths[column] * scale_));
        }
    }
    int row = 0;
    if (sheet.settingsLow) grid->setRowStretch(row++, 1);
    std::vector<const Field*> line;
    for (const SettingInfo* info : rows) {
        if (!line.empty() && line.back()->info->dialog.line != info->dialog.line) {
            PlaceLine(line, grid, row, sheet);
            line.clear();
        }
        line.push_back(&FieldOf(*info));
    }
    if (!line.empty()) PlaceLine(line, grid, row, sheet);
    if (sheet.orientationNote) AddOrientationNote(page, grid, row++);
    if (!sheet.settingsLow) grid->setRowStretch(row, 1);
    ChainTabOrder(sheet.page);
}

void ParametersDialog::AddField(const SettingInfo& info, QWidget* page, const Sheet& sheet) {
    const pembrask::SettingDialogPlace& place = info.dialog;
    const QString text = QString::fromLatin1(pembrask::DialogText(info));
    QWidget* widget = nullptr;
    QLabel* label = nullptr;
    QToolButton* browse = nullptr;
    switch (place.widget) {
        case SettingWidget::OpenFile:
        case SettingWidget::SaveFile:
        case SettingWidget::Database: {
            QLineEdit* edit = NewTextField(place.name, page);
            browse = NewBrowseButton(place.browse, page);
            const bool save = place.widget == SettingWidget::SaveFile;
            const QString dialogName = QString::fromLatin1(save ? widget_names::kSaveFileDialog
                                                                : widget_names::kOpenFileDialog);
            std::function<QString(const QString&)> nameOf;
            if (place.widget == SettingWidget::Database) nameOf = DatabaseNameOf;
            connect(browse, &QToolButton::clicked, this, [this, edit, save, dialogName, nameOf] {
                Browse(edit, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen, dialogName,
                       nameOf);
            });
            widget = edit;
            break;
        }
        case SettingWidget::Line:
            widget = NewTextField(place.name, page);
            break;
        case SettingWidget::Percentage:
            widget = NewNumberField(place.name, page);
            break;
        case SettingWidget::Count: {
            QLineEdit* edit = NewNumberField(place.name, page, 100000);
            if (place.zeroMeans) {
                const QString name = QString::fromLatin1(place.zeroMeans);
                edit->setPlaceholderText(name);
                edit->setFixedWidth(
                    qMax(edit->width(), edit->fontMetrics().horizontalAdvance(name) + 12));
            }
            widget = edit;
            break;
        }
        case SettingWidget::Check:
            widget = new QCheckBox(text, page);
            widget->setObjectName(QString::fromLatin1(place.name));
            break;
        case SettingWidget::Radio: {
            QStringList items;
            for (const std::string& item : place.items) items << QString::fromStdString(item);
            widget = new RadioGroup(text, items, page);
            widget->setObjectName(QString::fromLatin1(place.name));
            break;
        }
        case SettingWidget::Combo: {
            auto* combo = new QComboBox(page);
            combo->setObjectName(QString::fromLatin1(place.name));
            for (size_t i = 0; i < place.items.size(); ++i) {
                combo->addItem(QString::fromStdString(place.items[i]),
                               PathText(info.choices.at(i)));
            }
            widget = combo;
            break;
        }
    }
    if (*place.label) {
        label = NewLabel(place.label, text, page);
        label->setWordWrap(place.captionWraps);
        if (sheet.captionGap > 0)
            label->setContentsMargins(0, 0, qRound(sheet.captionGap * scale_), 0);
    }
    if (*place.help) {
        const QString help = QString::fromLatin1(place.help);
        widget->setToolTip(help);
        if (label) label->setToolTip(help);
    }
    fields_.push_back({&info, widget, label, browse});
}

void ParametersDialog::PlaceLine(const std::vector<const Field*>& line, QGridLayout* grid, int& row,
                                 const Sheet& sheet) {
    if (line.size() > 1) {
        // Settings that share a line (the switches) keep to their own spacing, not to the
        // columns of the fields.
        auto* beside = new QHBoxLayout;
        beside->setSpacing(qRound(kSwitchSpacing * scale_));
        for (const Field* field : line) {
            if (field->label) beside->addWidget(field->label);
            beside->addWidget(field->widget);
        }
        beside->addStretch(1);
        grid->addLayout(beside, row++, 0, 1, -1);
        return;
    }
    const Field& field = *line.front();
    if (!field.label) {
        // A check box or radio group carries its caption and spans the sheet.
        grid->addWidget(field.widget, row++, 0, 1, -1);
        return;
    }
    // A number field keeps its own width; a text field without a browse button reaches to
    // where the others' buttons end.
    const bool number = field.info->kind == SettingKind::Integer;
    if (sheet.captionsAbove) {
        grid->addWidget(field.label, row++, 0, 1, -1);
        if (field.browse) {
            grid->addWidget(field.widget, row, 0);
            grid->addWidget(field.browse, row++, 1);
        } else {
            grid->addWidget(field.widget, row++, 0, 1, -1,
                            number ? Qt::AlignLeft : Qt::Alignment());
        }
        grid->setRowMinimumHeight(row++, kFieldGap);
        return;
    }
    grid->addWidget(field.label, row, 0);
    if (field.browse) {
        grid->addWidget(field.widget, row, 1);
        grid->addWidget(field.browse, row, 2);
    } else if (number && sheet.columnWidths[1] > 0) {
        // A field column of its own width, wider than a number: the number sits at its left.
        grid->addWidget(field.widget, row, 1, Qt::AlignLeft);
    } else if (number) {
        // The field column is as wide as the numbers, and the captions take what is left.
        grid->addWidget(field.widget, row, 1);
    } else {
        grid->addWidget(field.widget, row, 1, 1, 2);
    }
    ++row;
}

void ParametersDialog::AddOrientationNote(QWidget* page, QGridLayout* grid, int row) {
    // Which way round the rules expect a probe: the note the user needs before reading a
    // strand choice, with the strand groups' own tool tip.
    QLabel* orientation =
        NewLabel(widget_names::kOrientationNote,
                 QStringLiteral("Probes are expected written as their gene reads "
                                "(sense): the own target then aligns Plus / Plus."),
                 page);
    orientation->setWordWrap(true);
    orientation->setToolTip(
        QString::fromLatin1(pembrask::SettingOf(&RunSettings::SensitivityStrand).dialog.help));
    grid->addWidget(orientation, row, 0, 1, -1);
}

void ParametersDialog::ChainTabOrder(SettingPage page) {
    QWidget* previous = nullptr;
    for (const SettingInfo* info : pembrask::TabOrderOnPage(page)) {
        QWidget* widget = FieldOf(*info).widget;
        if (previous) setTabOrder(previous, widget);
        previous = widget;
    }
    if (previous) lastTabStop_ = previous;
}

void ParametersDialog::BuildButtons() {
    okButton_ = new QPushButton(QStringLiteral("Ok"), this);
    okButton_->setObjectName(QString::fromLatin1(widget_names::kOkButton));
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QString::fromLatin1(widget_names::kCancelButton));
    // Enter in a field must not confirm the dialog: neither button is ever the default.
    for (QPushButton* button : {okButton_, cancelButton_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(okButton_, &QPushButton::clicked, this, &ParametersDialog::AcceptEdits);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

const ParametersDialog::Field& ParametersDialog::FieldOf(const SettingInfo& info) const {
    for (const Field& field : fields_) {
        if (field.info == &info) return field;
    }
    throw std::logic_error("a setting without a field in the parameters dialog");
}

void ParametersDialog::FillFields() {
    for (const Field& field : fields_) {
        const SettingInfo& info = *field.info;
        if (auto* edit = qobject_cast<QLineEdit*>(field.widget)) {
            if (info.kind != SettingKind::Integer) {
                edit->setText(PathText(settings_.*info.text));
            } else if (settings_.*info.integer == 0 && info.dialog.zeroMeans) {
                edit->clear();  // its placeholder names the 0
            } else {
                edit->setText(QString::number(settings_.*info.integer));
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(field.widget)) {
            check->setChecked(settings_.*info.flag);
        } else if (auto* radios = qobject_cast<RadioGroup*>(field.widget)) {
            radios->SetItemIndex(settings_.*info.integer - info.minimum);
        } else if (auto* combo = qobject_cast<QComboBox*>(field.widget)) {
            // The store takes no choice it does not know, so one of the items always matches.
            combo->setCurrentIndex(qMax(0, combo->findData(PathText(settings_.*info.text))));
        }
    }
    FollowOnlyWith();
}

void ParametersDialog::FollowOnlyWith() {
    for (const Field& field : fields_) {
        if (!field.info->dialog.onlyWith) continue;
        const Field& source = FieldOf(pembrask::SettingOf(field.info->dialog.onlyWith));
        QString value;
        if (auto* combo = qobject_cast<QComboBox*>(source.widget)) {
            value = combo->currentData().toString();
        } else if (auto* edit = qobject_cast<QLineEdit*>(source.widget)) {
            value = edit->text();
        }
        // Greyed out, the field keeps its text until it matters again.
        field.widget->setEnabled(!value.isEmpty());
        if (field.label) field.label->setEnabled(!value.isEmpty());
    }
}

bool ParametersDialog::CheckNumberFields() {
    for (const Field& field : fields_) {
        auto* edit = qobject_cast<QLineEdit*>(field.widget);
        if (!edit || field.info->kind != SettingKind::Integer) continue;
        const SettingInfo& info = *field.info;
        const std::string text = PathBytes(edit->text());
        int32_t value = 0;
        if (!ParseField(edit->text(), info, value)) {
            Refuse(edit, "'" + text + "' is not a valid integer value");
            return false;
        }
        if (!pembrask::IsAllowed(info, value)) {
            const std::string rule = "it must be " + pembrask::AllowedValues(info);
            const int page = pages_->indexOf(edit->parentWidget());
            Refuse(edit, "'" + text + "' is not a valid \"" + info.name + "\" on the " +
                             PathBytes(pages_->tabText(page)) + " tab: " + rule);
            return false;
        }
    }
    return true;
}

void ParametersDialog::Refuse(QLineEdit* field, const std::string& message) {
    pages_->setCurrentWidget(field->parentWidget());
    ShowErrorBox(this, message);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void ParametersDialog::AcceptEdits() {
    // Nothing is assigned until every number is known to be good, so the settings never hold
    // half of what the user typed.
    if (!CheckNumberFields()) return;

    for (const Field& field : fields_) {
        const SettingInfo& info = *field.info;
        if (auto* edit = qobject_cast<QLineEdit*>(field.widget)) {
            if (info.kind == SettingKind::Integer) {
                ParseField(edit->text(), info, settings_.*info.integer);
            } else {
                settings_.*info.text = PathBytes(edit->text());
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(field.widget)) {
            settings_.*info.flag = check->isChecked();
        } else if (auto* radios = qobject_cast<RadioGroup*>(field.widget)) {
            settings_.*info.integer = info.minimum + radios->ItemIndex();
        } else if (auto* combo = qobject_cast<QComboBox*>(field.widget)) {
            settings_.*info.text = PathBytes(combo->currentData().toString());
        }
    }

    // A store that cannot be written is reported; the settings in memory already hold the
    // new values, so the dialog still closes.
    RunCommand(this, [this] { pembrask::SaveSettings(settings_, store_); });
    accept();
}

void ParametersDialog::Browse(QLineEdit* field, QFileDialog::AcceptMode mode,
                              const QString& dialogName,
                              const std::function<QString(const QString&)>& nameOf) {
    QFileDialog dialog(this);
    dialog.setObjectName(dialogName);
    dialog.setAcceptMode(mode);
    // No existence check and no overwrite prompt: the field names a file, and whether it
    // exists is found out when a run opens or creates it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    ProposeFile(dialog, field->text());
    if (!runFileDialog_(dialog)) return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return;
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(chosen.first()));
    field->setText(nameOf ? nameOf(path) : path);
}
