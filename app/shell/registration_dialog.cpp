#include "shell/registration_dialog.h"

#include "document/lumisan_view.h"
#include "shell/qsettings_profile.h"
#include "shell/setup_sheet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {
QString Utf8(const char* text) { return QString::fromUtf8(text); }
}

CRegistrationDialog::CRegistrationDialog(CLumisanView* view, QWidget* parent)
    : QDialog(parent), m_logic(view) {
  setWindowTitle(Utf8("ダークノイズ画像の登録"));
  setModal(false);

  m_path = new QLineEdit(this);
  m_path->setObjectName("edit1005");
  m_path->setMinimumWidth(320);
  auto* browse = new QPushButton(Utf8("参照(&B)"), this);
  m_info = new CImageInfoPanel(false, this);

  auto* level = new QGroupBox(Utf8("検出レベル"), this);
  m_slider = new QSlider(Qt::Horizontal, level);
  m_slider->setObjectName("slider1003");
  m_slider->setRange(CRegistrationDialogLogic::kSliderMin, CRegistrationDialogLogic::kSliderMax);
  m_slider->setTickPosition(QSlider::TicksBelow);
  m_slider->setTickInterval(10);
  m_slider->setSingleStep(5);
  m_slider->setPageStep(5);
  m_levelLabel = new QLabel(level);
  m_levelLabel->setObjectName("static1010");
  m_levelLabel->setMinimumWidth(24);
  auto* levelLayout = new QGridLayout(level);
  levelLayout->addWidget(m_slider, 0, 0, 1, 2);
  levelLayout->addWidget(m_levelLabel, 0, 2);
  levelLayout->addWidget(new QLabel(Utf8("高感度"), level), 1, 0, Qt::AlignLeft);
  levelLayout->addWidget(new QLabel(Utf8("低感度"), level), 1, 1, Qt::AlignRight);

  m_autoPreview = new QCheckBox(Utf8("オートプレビュー(&A)"), this);
  m_autoPreview->setVisible(false);
  auto* preview = new QPushButton(Utf8("プレビュー(&P)"), this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(Utf8("キャンセル"));

  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(m_path, 1);
  pathRow->addWidget(browse);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_autoPreview);
  bottom->addWidget(preview);
  bottom->addStretch(1);
  bottom->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Utf8("ダークノイズ画像を指定してください"), this));
  layout->addLayout(pathRow);
  layout->addWidget(m_info);
  layout->addWidget(level);
  layout->addLayout(bottom);

  connect(browse, &QPushButton::clicked, this, &CRegistrationDialog::Browse);
  connect(m_path, &QLineEdit::textChanged, this, &CRegistrationDialog::OnPathChanged);
  connect(preview, &QPushButton::clicked, this, [this] { Work([this] { m_logic.Preview(); }); });
  connect(m_slider, &QSlider::valueChanged, this, &CRegistrationDialog::OnSliderValue);
  connect(m_slider, &QSlider::sliderReleased, this, &CRegistrationDialog::OnSliderReleased);
  connect(buttons, &QDialogButtonBox::accepted, this, &CRegistrationDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CRegistrationDialog::reject);
}

void CRegistrationDialog::InitDialog() {
  m_logic.Initialise();
  m_settingSlider = true;
  m_slider->setValue(m_logic.SliderPosition());
  m_settingSlider = false;
  ShowLevel();
}

void CRegistrationDialog::ClearPath() {
  m_path->blockSignals(true);
  m_path->clear();
  m_path->blockSignals(false);
}

void CRegistrationDialog::ShowLevel() { m_levelLabel->setText(QString::number(m_logic.ShownLevel())); }

bool CRegistrationDialog::Work(const std::function<void()>& work) {
  if (!m_guard) {
    work();
    return true;
  }
  return m_guard(work);
}

void CRegistrationDialog::OnPathChanged(const QString&) {
  const bool done = Work([this] {
    // Typing goes on while a file is read; the last text is what counts.
    do {
      m_pathPending = false;
      m_logic.PathChanged(FromQString(m_path->text()));
      m_info->Show(m_logic.Info());
    } while (m_pathPending);
  });
  if (!done) m_pathPending = true;
}

void CRegistrationDialog::OnSliderValue(int value) {
  if (m_settingSlider) return;
  Work([&] {
    // Dragging only moves the shown level; a move by keyboard or click ends
    // at once, as a release does.
    if (m_slider->isSliderDown()) {
      m_logic.SliderMoved(value);
    } else if (m_logic.SliderReleased(value, m_autoPreview->isChecked())) {
      m_settingSlider = true;
      m_slider->setValue(m_logic.SliderPosition());
      m_settingSlider = false;
    }
  });
  ShowLevel();
}

void CRegistrationDialog::OnSliderReleased() { OnSliderValue(m_slider->value()); }

void CRegistrationDialog::Browse() {
  const QString path = BrowseForExifFile(this, m_chooseFile);
  if (!path.isEmpty()) m_path->setText(path);
}

void CRegistrationDialog::accept() {
  const bool done = Work([this] {
    m_logic.Accept(FromQString(m_path->text()), FromQString(m_info->Model()),
                   FromQString(m_info->Width()), FromQString(m_info->Height()));
  });
  if (done) QDialog::accept();
}

bool CRegistrationDialog::Restore() {
  return Work([this] {
    ClearPath();
    m_info->Clear();
    m_logic.Cancel();
  });
}

void CRegistrationDialog::reject() {
  if (Restore()) QDialog::reject();
}

void CRegistrationDialog::closeEvent(QCloseEvent* event) {
  // The close box restores the file like Cancel.
  if (!isVisible() || Restore())
    event->accept();
  else
    event->ignore();
}
