/*
 * Lets the user pick a dark-noise picture and a detection level, shows how many defects that level
 * finds and registers the result. The widgets' signals land in handlers that give their work to
 * Work, which passes it through m_guard when one is set; the handlers then redraw from m_logic,
 * not from the widgets. InitDialog fills the widgets from the logic without setting those handlers
 * off. OK leaves through accept, while Cancel and the close box share Restore. CDefectHistogram
 * draws only from what its setters stored.
 */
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
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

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
  m_histogram = new CDefectHistogram(level);
  m_histogram->setObjectName("defectHistogram");
  // The same two columns as the slider, so the plot lies straight below it and the two can be
  // compared by position.
  levelLayout->addWidget(m_histogram, 2, 0, 1, 2);
  m_noiseFloor = new QLabel(level);
  m_noiseFloor->setObjectName("noiseFloor");
  levelLayout->addWidget(m_noiseFloor, 2, 2, Qt::AlignTop);
  m_defectCount = new QLabel(level);
  m_defectCount->setObjectName("defectCount");
  m_defectCount->setWordWrap(true);
  levelLayout->addWidget(m_defectCount, 3, 0, 1, 3);
  m_perChannel = new QCheckBox(Utf8("各色チャンネルで検出する（青や赤の輝点も）(&C)"), level);
  m_perChannel->setObjectName("checkPerChannel");
  levelLayout->addWidget(m_perChannel, 4, 0, 1, 3);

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

  // Connected last: setting the range and the other properties above must not run a handler while
  // the logic is not yet initialised.
  connect(browse, &QPushButton::clicked, this, &CRegistrationDialog::Browse);
  connect(m_path, &QLineEdit::textChanged, this, &CRegistrationDialog::OnPathChanged);
  connect(preview, &QPushButton::clicked, this, [this] {
    Work([this] { m_logic.Preview(); });
    ShowEvidence();
  });
  connect(m_perChannel, &QCheckBox::toggled, this, [this](bool on) {
    Work([&] { m_logic.SetPerChannel(on); });
    ShowEvidence();
  });
  connect(m_slider, &QSlider::valueChanged, this, &CRegistrationDialog::OnSliderValue);
  connect(m_slider, &QSlider::sliderReleased, this, &CRegistrationDialog::OnSliderReleased);
  connect(buttons, &QDialogButtonBox::accepted, this, &CRegistrationDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CRegistrationDialog::reject);
}

void CRegistrationDialog::InitDialog() {
  m_logic.Initialise();
  // setValue sends valueChanged before it returns. Without the flag OnSliderValue would take this
  // for a move by the user and report a release to the logic.
  m_settingSlider = true;
  m_slider->setValue(m_logic.SliderPosition());
  m_settingSlider = false;
  // The value comes from the logic; an unblocked toggled would send it straight back through
  // SetPerChannel.
  m_perChannel->blockSignals(true);
  m_perChannel->setChecked(m_logic.PerChannel());
  m_perChannel->blockSignals(false);
  ShowEvidence();
}

void CRegistrationDialog::ClearPath() {
  // Blocked because textChanged would run OnPathChanged and hand the logic an empty path in the
  // middle of Restore.
  m_path->blockSignals(true);
  m_path->clear();
  m_path->blockSignals(false);
}

// Reads the level from the logic, not from the slider, so the number, the plot's line and the
// count still agree after a move that Work refused.
void CRegistrationDialog::ShowLevel() {
  m_levelLabel->setText(QString::number(m_logic.ShownLevel()));
  m_histogram->SetLevel(m_logic.ShownLevel());
  m_defectCount->setText(ToQString(m_logic.LiveDefectText()));
}

void CRegistrationDialog::ShowEvidence() {
  m_histogram->SetData(m_logic.Histogram(), m_logic.LowestPassingLevel());
  m_histogram->SetSuggestedLevel(m_logic.SuggestedLevel());
  m_noiseFloor->setText(ToQString(m_logic.NoiseFloorText()));
  ShowLevel();
}

// With no guard set the work runs at once and counts as done. Otherwise the guard decides, and on
// false the caller must assume that nothing in the lambda happened.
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
      // Cleared before the text is read. A change that arrives during the read sets it again and
      // the loop takes another turn; clearing it afterwards would lose that change.
      m_pathPending = false;
      m_logic.PathChanged(FromQString(m_path->text()));
      m_info->Show(m_logic.Info());
    } while (m_pathPending);
  });
  ShowEvidence();
  // Set when the guard refused this call. If "a" is being read when "ab" arrives, the inner call
  // ends here and the outer loop goes round once more with "ab".
  if (!done) m_pathPending = true;
}

void CRegistrationDialog::OnSliderValue(int value) {
  // The slider is being set by the dialog itself; whoever set the flag also updates the display.
  if (m_settingSlider) return;
  Work([&] {
    // Dragging only moves the shown level; a move by keyboard or click ends
    // at once, as a release does.
    if (m_slider->isSliderDown()) {
      m_logic.SliderMoved(value);
    } else if (m_logic.SliderReleased(value, m_autoPreview->isChecked())) {
      // The logic may settle on another position than the one released, so the slider is put where
      // the logic says, with the flag up to keep this handler from calling itself.
      m_settingSlider = true;
      m_slider->setValue(m_logic.SliderPosition());
      m_settingSlider = false;
    }
  });
  ShowLevel();
}

// Letting go of the handle changes no value, so valueChanged stays silent. By now isSliderDown is
// false, and the call takes the release branch with the final value.
void CRegistrationDialog::OnSliderReleased() { OnSliderValue(m_slider->value()); }

void CRegistrationDialog::Browse() {
  const QString path = BrowseForExifFile(this, m_chooseFile);
  // setText fires textChanged, which loads the picture through OnPathChanged. An empty path
  // (cancelled or refused) leaves the old text in place.
  if (!path.isEmpty()) m_path->setText(path);
}

// Closes only if the guard let the work run and the logic accepted the data; otherwise the dialog
// stays open with its entries. The model and size are passed as the texts the panel shows.
void CRegistrationDialog::accept() {
  bool registered = false;
  const bool done = Work([&] {
    registered = m_logic.Accept(FromQString(m_path->text()), FromQString(m_info->Model()),
                                FromQString(m_info->Width()), FromQString(m_info->Height()));
  });
  if (done && registered) QDialog::accept();
}

// Undoes the dialog's work for both Cancel and the close box. False means the guard refused, and
// the callers then keep the dialog open.
bool CRegistrationDialog::Restore() {
  return Work([this] {
    ClearPath();
    m_info->Clear();
    m_logic.Cancel();
    ShowEvidence();
  });
}

void CRegistrationDialog::reject() {
  if (Restore()) QDialog::reject();
}

// A hidden dialog closes without Restore, so a close that follows OK does not call the logic's
// Cancel after a registration.
void CRegistrationDialog::closeEvent(QCloseEvent* event) {
  // The close box restores the file like Cancel.
  if (!isVisible() || Restore())
    event->accept();
  else
    event->ignore();
}

// ---------------------------------------------------------------------------
// Histogram

namespace {
// Must match the size of m_defects, which is indexed with the same levels 0 to 255.
constexpr int kLuminances = 256;
// Also holds the last boundary: LevelX(255) is one pixel right of the plot and still inside the
// widget.
constexpr int kMargin = 2;
}  // namespace

CDefectHistogram::CDefectHistogram(QWidget* parent) : QWidget(parent) {
  // 256 / 2 + 2 * 2 = 132 pixels, which leaves a plot of 128: two luminances to a pixel column.
  setMinimumSize(kLuminances / 2 + 2 * kMargin, 60);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CDefectHistogram::SetData(const std::optional<LuminanceHistogram>& histogram, int lowestPassingLevel) {
  m_histogram = histogram;
  m_lowestPassing = lowestPassingLevel;
  // Reset first, so that without a histogram no counts of the previous picture remain.
  m_total = 0;
  m_defects.fill(0);
  if (m_histogram) {
    for (int level = 0; level < kLuminances; ++level) m_defects[level] = DefectsAboveLevel(*m_histogram, level);
    // Level -1 lies below luminance 0, so this takes in the whole picture; CountY uses it as the
    // top of its scale.
    m_total = DefectsAboveLevel(*m_histogram, -1);
  }
  update();
}

void CDefectHistogram::SetLevel(int level) {
  if (level == m_level) return;
  m_level = level;
  update();
}

void CDefectHistogram::SetSuggestedLevel(int level) {
  if (level == m_suggested) return;
  m_suggested = level;
  update();
}

QRect CDefectHistogram::Plot() const { return rect().adjusted(kMargin, kMargin, -kMargin, -kMargin); }

// Multiplies before dividing to keep the integer steps even. In a widget 300 wide the plot starts
// at 2 and is 296 wide, so level 127 gives 2 + 128 * 296 / 256 = 150. Level -1 gives the left
// edge.
int CDefectHistogram::LevelX(int level) const {
  const QRect plot = Plot();
  return plot.left() + (level + 1) * plot.width() / kLuminances;
}

// The share of the height is log(1 + count) / log(1 + m_total): with a total of 15, a count of 3
// reaches half way. A count above m_total lands over the plot's top. The early return avoids
// dividing by log(1) = 0.
int CDefectHistogram::CountY(std::int64_t count) const {
  const QRect plot = Plot();
  if (m_total <= 0 || count <= 0) return plot.bottom();
  // log(1 + n): a single pixel still shows above the floor.
  const double height = std::log1p(static_cast<double>(count)) / std::log1p(static_cast<double>(m_total));
  return plot.bottom() - static_cast<int>(std::lround(height * plot.height()));
}

void CDefectHistogram::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect plot = Plot();
  painter.fillRect(rect(), palette().base());
  if (!m_histogram) return;

  // The levels that would end the detection over the limit.
  if (m_lowestPassing > 0)
    painter.fillRect(QRect(QPoint(plot.left(), plot.top()), QPoint(LevelX(m_lowestPassing - 1), plot.bottom())),
                     QColor(255, 200, 200));
  for (int l = 0; l < kLuminances; ++l) {
    const std::int64_t pixels = (*m_histogram)[l];
    if (pixels == 0) continue;
    // QRect's corners are inclusive, so a bar ends one pixel before the next boundary. On a narrow
    // plot both boundaries can share a column; max then keeps the bar one pixel wide.
    painter.fillRect(QRect(QPoint(LevelX(l - 1), CountY(pixels)), QPoint(std::max(LevelX(l - 1), LevelX(l) - 1), plot.bottom())),
                     QColor(150, 150, 150));
  }
  QPolygon defects;
  for (int l = 0; l < kLuminances; ++l) defects << QPoint(LevelX(l), CountY(m_defects[l]));
  painter.setPen(QPen(QColor(40, 90, 220), 1));
  painter.drawPolyline(defects);
  painter.setPen(QPen(QColor(220, 0, 0), 1, Qt::DashLine));
  painter.drawLine(plot.left(), CountY(kMaxDefects), plot.right(), CountY(kMaxDefects));
  painter.setPen(QPen(palette().text().color(), 1));
  // The slider's ticks, so that the plot reads against the slider.
  for (int l = CRegistrationDialogLogic::kSliderMin; l <= CRegistrationDialogLogic::kSliderMax; l += 10)
    painter.drawLine(LevelX(l), plot.bottom() - 3, LevelX(l), plot.bottom());
  if (m_suggested > 0) {
    // A small triangle on the top edge above the suggested level's boundary.
    const int x = LevelX(m_suggested);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 150, 60));
    painter.drawPolygon(QPolygon({QPoint(x - 4, plot.top()), QPoint(x + 4, plot.top()), QPoint(x, plot.top() + 6)}));
    painter.setPen(QPen(QColor(0, 150, 60), 1, Qt::DotLine));
    painter.drawLine(x, plot.top() + 6, x, plot.bottom());
  }
  // Drawn last so that the chosen level stays visible over the bars, the curve and the suggested
  // mark.
  painter.setPen(QPen(palette().text().color(), 1));
  painter.drawLine(LevelX(m_level), plot.top(), LevelX(m_level), plot.bottom());
}
