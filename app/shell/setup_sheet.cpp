/*
 * Shows one settings page at a time in a tabbed dialog and hands the result back to the caller.
 * Each of the sheet's Run functions builds its page, fills it from the caller's values and passes
 * it to Run, which blocks until the dialog closes. OK goes through accept, which asks the page's
 * OnKillActive first; only after an accepted run are the caller's values overwritten. The file
 * chooser with its EXIF test and the photograph information panel also serve the registration
 * dialog.
 */
#include "shell/setup_sheet.h"

#include "core/user_interface.h"
#include "exif/exif_reader.h"
#include "shell/lumisan_app.h"
#include "shell/qsettings_profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QString Utf8(const char* text) { return QString::fromUtf8(text); }
}  // namespace

QStringList JpegFileFilters() { return {Utf8("JPGﾌｧｲﾙ (*.JPG)"), Utf8("All files (*)")}; }

QString ChooseJpegFile(QWidget* parent) {
  QFileDialog dialog(parent, Utf8("ファイルを開く"), FileDialogStartFolder());
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(JpegFileFilters());
  dialog.setDefaultSuffix("JPG");
  // Cancelling and an empty selection both give an empty text, which BrowseForExifFile takes as
  // nothing chosen.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

// The chooser must be set, since calling an empty std::function throws. Callers get an empty text
// both for a cancelled choice and for a refused file, and need not tell them apart because the
// notice has already been shown.
QString BrowseForExifFile(QWidget* parent, const FileChooser& choose) {
  const QString path = choose(parent);
  if (path.isEmpty()) return {};
  UserInterface().BeginWaitCursor();
  const bool exif = TheExifInfo().HasExifSegment(path.toUtf8().constData());
  // Ended before the message, so that the user does not answer it under a wait cursor.
  UserInterface().EndWaitCursor();
  if (!exif) {
    UserInterface().ShowMessage(kNotExifMessage);
    return {};
  }
  return path;
}

// ---------------------------------------------------------------------------
// Photograph information

CImageInfoPanel::CImageInfoPanel(bool withExposure, QWidget* parent) : QWidget(parent) {
  m_maker = new QLabel(this);
  m_model = new QLabel(this);
  m_width = new QLabel(this);
  m_height = new QLabel(this);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new QLabel(Utf8("メーカ名"), this), 0, 0);
  grid->addWidget(m_maker, 0, 1, 1, 3);
  grid->addWidget(new QLabel(Utf8("機種名"), this), 1, 0);
  grid->addWidget(m_model, 1, 1, 1, 3);
  grid->addWidget(new QLabel(Utf8("画像サイズ"), this), 2, 0);
  grid->addWidget(m_width, 2, 1);
  grid->addWidget(new QLabel("x", this), 2, 2);
  grid->addWidget(m_height, 2, 3);
  // Without the exposure row m_exposure stays null, which is why Show and Clear test it.
  if (withExposure) {
    m_exposure = new QLabel(this);
    m_exposure->setObjectName("static1010");
    grid->addWidget(new QLabel(Utf8("露出時間"), this), 3, 0);
    grid->addWidget(m_exposure, 3, 1, 1, 3);
  }
}

void CImageInfoPanel::Show(const ImageFileInfo& info) {
  m_maker->setText(ToQString(info.maker));
  m_model->setText(ToQString(info.model));
  // A size of zero is shown as "0"; the fields are empty only before the first Show and after
  // Clear.
  m_width->setText(QString::number(info.width));
  m_height->setText(QString::number(info.height));
  if (m_exposure) m_exposure->setText(ToQString(info.ExposureText()));
}

void CImageInfoPanel::Clear() {
  for (QLabel* label : {m_maker, m_model, m_width, m_height, m_exposure})
    if (label) label->clear();
}

// These three return the texts as displayed. The registration dialog passes them on when the user
// presses OK, so a change to the number format in Show also changes what is registered.
QString CImageInfoPanel::Model() const { return m_model->text(); }
QString CImageInfoPanel::Width() const { return m_width->text(); }
QString CImageInfoPanel::Height() const { return m_height->text(); }

// ---------------------------------------------------------------------------
// General settings page

CSetupPropertyPage3::CSetupPropertyPage3(QWidget* parent) : CSetupPage(parent) {
  auto* backup = new QGroupBox(Utf8("バックアップ"), this);
  m_backupOverWrite = new QCheckBox(Utf8("上書き保存時にバックアップする(&O)"), backup);
  m_backupSaveAs = new QCheckBox(Utf8("名前を付けて保存時にバックアップする(&S)"), backup);
  // Hidden and disabled, but still filled by SetValues and read by Values, so the stored setting
  // comes through an OK unchanged.
  m_backupSaveAs->setVisible(false);
  m_backupSaveAs->setEnabled(false);
  m_folder = new QLineEdit(backup);
  m_folder->setObjectName("edit1009");
  auto* backupLayout = new QVBoxLayout(backup);
  backupLayout->addWidget(m_backupOverWrite);
  backupLayout->addWidget(m_backupSaveAs);
  backupLayout->addWidget(new QLabel(Utf8("画像フォルダに以下のフォルダを作成し、オリジナルをバックアップします。"), backup));
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel(Utf8("フォルダ名 :"), backup));
  folderRow->addWidget(m_folder, 1);
  backupLayout->addLayout(folderRow);

  auto* check = new QGroupBox(Utf8("チェック"), this);
  m_modelCheck = new QCheckBox(Utf8("機種名チェック（Exif）を行う(&E)"), check);
  m_sizeCheck = new QCheckBox(Utf8("画像サイズチェックを行う(&P)"), check);
  auto* checkLayout = new QVBoxLayout(check);
  checkLayout->addWidget(m_modelCheck);
  checkLayout->addWidget(m_sizeCheck);

  auto* jpeg = new QGroupBox(Utf8("JPEG保存"), this);
  m_quality = new QLineEdit(jpeg);
  m_quality->setObjectName("edit1012");
  m_lossless = new QCheckBox(Utf8("変わったブロックだけを再符号化し、元の画質を保つ(&L)"), jpeg);
  m_lossless->setObjectName("checkLossless");
  auto* jpegLayout = new QVBoxLayout(jpeg);
  auto* qualityRow = new QHBoxLayout;
  qualityRow->addWidget(new QLabel(Utf8("JPEG品質 [標準 80...95]"), jpeg));
  qualityRow->addWidget(m_quality);
  jpegLayout->addLayout(qualityRow);
  jpegLayout->addWidget(m_lossless);

  auto* repair = new QGroupBox(Utf8("修正"), this);
  m_interpolate = new QCheckBox(
      Utf8("ピクセル置換とダークフレームで、欠落画素をにじみまで広げて周りから補間する(&I)"), repair);
  m_interpolate->setObjectName("checkInterpolate");
  auto* repairLayout = new QVBoxLayout(repair);
  repairLayout->addWidget(m_interpolate);

  auto* portrait = new QGroupBox(Utf8("縦長画像"), this);
  // Radio buttons with the same parent exclude each other, so the pair needs no button group as
  // long as both stay in this box.
  m_right = new QRadioButton(Utf8("右回転画像 （一般的）"), portrait);
  m_left = new QRadioButton(Utf8("左回転画像"), portrait);
  auto* portraitLayout = new QVBoxLayout(portrait);
  portraitLayout->addWidget(m_right);
  portraitLayout->addWidget(m_left);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(backup);
  layout->addWidget(check);
  layout->addWidget(jpeg);
  layout->addWidget(repair);
  layout->addWidget(portrait);
  layout->addStretch(1);
}

void CSetupPropertyPage3::SetValues(const GeneralSettings& v) {
  m_backupOverWrite->setChecked(v.backupOverWrite);
  m_backupSaveAs->setChecked(v.backupSaveAs);
  m_folder->setText(ToQString(v.backupFolder));
  m_modelCheck->setChecked(v.modelCheck);
  m_sizeCheck->setChecked(v.sizeCheck);
  m_quality->setText(QString::number(v.jpegQuality));
  m_lossless->setChecked(v.losslessSave);
  m_interpolate->setChecked(v.interpolate);
  m_right->setChecked(v.portraitRight);
  // Both buttons are set because Qt does not let the checked button of an exclusive pair be
  // unchecked directly. For portraitRight false, checking the left one is what clears the right
  // one.
  m_left->setChecked(!v.portraitRight);
}

GeneralSettings CSetupPropertyPage3::Values() const {
  GeneralSettings v;
  v.backupOverWrite = m_backupOverWrite->isChecked();
  v.backupSaveAs = m_backupSaveAs->isChecked();
  v.backupFolder = FromQString(m_folder->text());
  v.modelCheck = m_modelCheck->isChecked();
  v.sizeCheck = m_sizeCheck->isChecked();
  // toInt gives 0 for a text that is no number. RunGeneral calls this only after OnKillActive has
  // passed the text, so there the value lies between kMinQuality and kMaxQuality.
  v.jpegQuality = m_quality->text().trimmed().toInt();
  v.losslessSave = m_lossless->isChecked();
  v.interpolate = m_interpolate->isChecked();
  v.portraitRight = m_right->isChecked();
  return v;
}

// Stops at the first bad entry, so the user gets one message at a time, with the focus on the
// field it is about.
bool CSetupPropertyPage3::OnKillActive() {
  bool ok = false;
  // ok tells a typed 0 from a text that is no number. " 85 " passes once trimmed, 20 and 100 are
  // still accepted, and "", "9x" and "101" are refused.
  const int quality = m_quality->text().trimmed().toInt(&ok);
  if (!ok || quality < kMinQuality || quality > kMaxQuality) {
    UserInterface().ShowMessage(
        CString::Formatted("%d から %d までの整数を入力してください。", kMinQuality, kMaxQuality));
    m_quality->setFocus();
    // Selects the whole entry so that typing replaces it.
    m_quality->selectAll();
    return false;
  }
  // Checked also with backups switched off: the next save may switch them on.
  if (!IsUsableBackupFolderName(FromQString(m_folder->text()))) {
    UserInterface().ShowMessage(kBackupFolderNotice);
    m_folder->setFocus();
    m_folder->selectAll();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Model selection page

CSetupPropertyPage2::CSetupPropertyPage2(QWidget* parent) : CSetupPage(parent) {
  m_list = new QComboBox(this);
  m_list->setObjectName("combo1000");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Utf8("補正を行いたい画像に対応する機種と画像サイズを選択してください"), this));
  layout->addWidget(m_list);
  layout->addStretch(1);
}

void CSetupPropertyPage2::SetModels(const std::vector<CString>& models, const CString& selected) {
  m_list->clear();
  for (const CString& m : models) m_list->addItem(ToQString(m));
  // The text must match an entry exactly. If the stored name is not among the models, findText
  // gives -1, nothing is selected and Selected returns an empty text until the user picks one. The
  // page keeps the default OnKillActive, so OK does not check this.
  m_list->setCurrentIndex(m_list->findText(ToQString(selected)));
}

CString CSetupPropertyPage2::Selected() const { return FromQString(m_list->currentText()); }

// ---------------------------------------------------------------------------
// Dark-frame page

CSetupPropertyPage4::CSetupPropertyPage4(CProfile* profile, QWidget* parent)
    : CSetupPage(parent), m_profile(profile), m_chooseFile(ChooseJpegFile) {
  m_file = new QComboBox(this);
  m_file->setObjectName("combo1031");
  m_file->setEditable(true);
  // Pressing Enter on a typed path must not add it to the list; the entries come from the history
  // that Initialise loads.
  m_file->setInsertPolicy(QComboBox::NoInsert);
  m_file->setMinimumContentsLength(40);
  auto* browse = new QPushButton(Utf8("参照(&B)"), this);
  m_panel = new CImageInfoPanel(true, this);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(m_file, 1);
  fileRow->addWidget(browse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Utf8("ダークフレーム画像を指定してください"), this));
  layout->addLayout(fileRow);
  layout->addWidget(m_panel);
  layout->addStretch(1);

  connect(browse, &QPushButton::clicked, this, &CSetupPropertyPage4::Browse);
  // Follows typing as well, so the file named by the text is looked up again after each change and
  // m_info keeps up with the box.
  connect(m_file, &QComboBox::editTextChanged, this, [this] { RefreshInformation(); });
  // activated also comes when the entry already shown is picked again. The text then does not
  // change and editTextChanged stays silent, so the explicit refresh is what reads the file anew.
  connect(m_file, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m_file->setEditText(m_file->itemText(index));
    RefreshInformation();
  });
}

void CSetupPropertyPage4::Initialise(const CString& current) {
  m_history.Load(*m_profile, current);
  // Clearing, adding and setting the text would each report a new text and read a file. With the
  // signals blocked, the single refresh at the end does it once.
  m_file->blockSignals(true);
  m_file->clear();
  for (const CString& entry : m_history.ComboOrder()) m_file->addItem(ToQString(entry));
  // Must follow the additions: the first item added to an empty box becomes the current one and
  // puts its own text in the edit field.
  m_file->setEditText(ToQString(current));
  m_file->blockSignals(false);
  RefreshInformation();  // activation
}

// The one place that sets m_info. OnKillActive and Choice rely on it describing the file now named
// in the box, so code that changes the text with signals blocked has to call this afterwards.
void CSetupPropertyPage4::RefreshInformation() {
  m_info = ReadImageFileInfo(FromQString(m_file->currentText()));
  m_panel->Show(m_info);
}

void CSetupPropertyPage4::Browse() {
  const QString path = BrowseForExifFile(this, m_chooseFile);
  if (path.isEmpty()) return;
  m_file->setEditText(path);
  // setEditText has refreshed already if the text changed; this call covers choosing the same path
  // again.
  RefreshInformation();
}

bool CSetupPropertyPage4::OnKillActive() {
  // Tested before the history is saved, so a refused file does not enter it. One missing dimension
  // is enough to refuse.
  if (m_info.width == 0 || m_info.height == 0) {
    UserInterface().ShowMessage("ダークフレーム画像を指定してください");
    return false;
  }
  // Reached only through OK, so cancelling the sheet leaves the stored history as it was.
  m_history.Save(*m_profile, FromQString(m_file->currentText()));
  return true;
}

// Takes the path from the box and the rest from m_info, without reading the file again.
DarkFrameChoice CSetupPropertyPage4::Choice() const {
  DarkFrameChoice c;
  c.file = FromQString(m_file->currentText());
  c.model = m_info.model;
  c.width = m_info.width;
  c.height = m_info.height;
  return c;
}

// ---------------------------------------------------------------------------
// The sheet

CSetupPropertySheet::CSetupPropertySheet(CProfile* profile, QWidget* parent)
    : QDialog(parent), m_profile(profile), m_chooseFile(ChooseJpegFile) {
  setWindowTitle("Lumisan");
  m_tabs = new QTabWidget(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(Utf8("キャンセル"));
  // Goes to the sheet's own accept for the page's check, while Cancel goes straight to
  // QDialog::reject and asks the page nothing.
  connect(buttons, &QDialogButtonBox::accepted, this, &CSetupPropertySheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  layout->addWidget(buttons);
}

void CSetupPropertySheet::accept() {
  // Returning without QDialog::accept leaves exec running, so the user can correct the entry and
  // press OK again.
  if (m_current && !m_current->OnKillActive()) return;
  QDialog::accept();
}

// m_current has to be set before exec, since accept asks it. The tab widget takes the page over as
// its child, so the page lives as long as the sheet and the callers can still read it after exec
// returns.
int CSetupPropertySheet::Run(CSetupPage* page, const QString& caption) {
  m_current = page;
  m_tabs->addTab(page, caption);
  return exec();
}

bool CSetupPropertySheet::RunGeneral(GeneralSettings* values) {
  auto* page = new CSetupPropertyPage3(this);
  page->SetValues(*values);
  // On Cancel the caller's settings are left as they were; the page worked on its own widgets
  // only.
  if (Run(page, Utf8("設定")) != QDialog::Accepted) return false;
  *values = page->Values();
  return true;
}

// name goes both ways: it selects the entry shown at first and receives the chosen one after OK.
bool CSetupPropertySheet::RunModelSelection(const std::vector<CString>& models, CString* name) {
  auto* page = new CSetupPropertyPage2(this);
  page->SetModels(models, *name);
  if (Run(page, Utf8("ピクセル置換 機種の選択")) != QDialog::Accepted) return false;
  *name = page->Selected();
  return true;
}

bool CSetupPropertySheet::RunDarkFrame(DarkFrameChoice* choice) {
  auto* page = new CSetupPropertyPage4(m_profile, this);
  // Replaces the page's default chooser with the sheet's, so a chooser set on the sheet before the
  // run also reaches the page's browse button.
  page->SetFileChooser(m_chooseFile);
  // Has to come before Run: it loads the history and reads the current file, so that OK without
  // any change has a size to check.
  page->Initialise(choice->file);
  if (Run(page, Utf8("ダークフレーム画像の登録")) != QDialog::Accepted) return false;
  *choice = page->Choice();
  return true;
}
