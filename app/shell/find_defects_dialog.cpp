/*
 * Builds the dialog that searches chosen photos for defective pixels, and the bar chart that shows
 * the result. Both choosers lead to UsePhotos, which hands the paths to the logic object and runs
 * Find; Find refills the group list and the skipped lines, then ShowGroup updates the summary and
 * the chart. The findings and the selected group live in the logic object, and the widgets are
 * refreshed from it. Closing the dialog goes through the logic's Accept or Cancel first.
 */
#include "shell/find_defects_dialog.h"

#include "core/user_interface.h"
#include "image/image_format.h"
#include "shell/lumisan_app.h"
#include "shell/qsettings_profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

QStringList AskPhotos(QWidget* parent) {
  return QFileDialog::getOpenFileNames(parent, U("欠落画素を探す写真を選ぶ"), FileDialogStartFolder(),
                                       U("JPEG 写真 (") + ToQString(JpegNamePatterns()) + U(");;すべてのファイル (*)"));
}

QString AskFolder(QWidget* parent) {
  return QFileDialog::getExistingDirectory(parent, U("欠落画素を探す写真のフォルダーを選ぶ"),
                                           FileDialogStartFolder());
}

}  // namespace

CFindDefectsDialog::CFindDefectsDialog(CLumisanView* view, QWidget* parent)
    : QDialog(parent), m_logic(view), m_choosePhotos(AskPhotos), m_chooseFolder(AskFolder) {
  setWindowTitle(U("写真から欠落画素を検出"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      U("同じカメラで撮った、いろいろな場面の写真を選んでください。どの写真でも同じ位置で周りより明るい画素を"
        "欠落画素とします（星や明かりは写真ごとに位置が変わるので取りません）。"),
      this));
  layout->itemAt(0)->widget()->setProperty("wordWrap", true);

  auto* choose = new QHBoxLayout;
  auto* photos = new QPushButton(U("写真を選ぶ(&P)…"), this);
  auto* folder = new QPushButton(U("フォルダーを選ぶ(&F)…"), this);
  m_chosen = new QLabel(U("写真が選ばれていません"), this);
  choose->addWidget(photos);
  choose->addWidget(folder);
  choose->addWidget(m_chosen, 1);
  layout->addLayout(choose);

  auto* form = new QFormLayout;
  m_minPhotos = new QSpinBox(this);
  m_minPhotos->setRange(1, 999);
  m_minPhotos->setValue(kDefaultMinPhotos);
  form->addRow(U("1 組に必要な写真の枚数(&N):"), m_minPhotos);
  m_groups = new QComboBox(this);
  form->addRow(U("機種と画像サイズ(&G):"), m_groups);
  layout->addLayout(form);

  m_summary = new QLabel(this);
  m_summary->setWordWrap(true);
  layout->addWidget(m_summary);
  layout->addWidget(new QLabel(U("外れ値だった写真の枚数ごとの位置の数（赤: 欠落画素とする枚数以上）"), this));
  m_histogram = new COutlierHistogram(this);
  layout->addWidget(m_histogram);
  m_skipped = new QPlainTextEdit(this);
  m_skipped->setReadOnly(true);
  m_skipped->setMaximumHeight(80);
  m_skipped->setPlaceholderText(U("使わなかった写真はここに表示します"));
  layout->addWidget(m_skipped);
  m_merge = new QCheckBox(U("登録済みの欠落画素に加える(&M)"), this);
  layout->addWidget(m_merge);

  auto* buttons = new QDialogButtonBox(this);
  m_register = buttons->addButton(U("登録"), QDialogButtonBox::AcceptRole);
  buttons->addButton(U("キャンセル"), QDialogButtonBox::RejectRole);
  // Stays disabled until a search yields at least one group.
  m_register->setEnabled(false);
  layout->addWidget(buttons);

  connect(photos, &QPushButton::clicked, this, &CFindDefectsDialog::ChoosePhotos);
  connect(folder, &QPushButton::clicked, this, &CFindDefectsDialog::ChooseFolder);
  // editingFinished also fires when the box merely loses focus, so the search runs again only if
  // photos are chosen and the number really differs from the one last used.
  connect(m_minPhotos, &QSpinBox::editingFinished, this, [this] {
    if (!m_logic.Photos().empty() && m_minPhotos->value() != m_logic.MinPhotos()) Find();
  });
  // activated is emitted only for a choice by the user, so refilling the box in Find does not call
  // ShowGroup halfway through.
  connect(m_groups, &QComboBox::activated, this, &CFindDefectsDialog::ShowGroup);
  connect(buttons, &QDialogButtonBox::accepted, this, &CFindDefectsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CFindDefectsDialog::reject);
}

// Both functions must be callable, as the button handlers call them without a check.
void CFindDefectsDialog::SetChoosers(PhotosChooser photos, FolderChooser folder) {
  m_choosePhotos = std::move(photos);
  m_chooseFolder = std::move(folder);
}

void CFindDefectsDialog::ChoosePhotos() {
  const QStringList chosen = m_choosePhotos(this);
  // A cancelled file dialog leaves the earlier photos and findings in place.
  if (chosen.isEmpty()) return;
  std::vector<CString> photos;
  for (const QString& path : chosen) photos.push_back(FromQString(path));
  UsePhotos(photos);
}

void CFindDefectsDialog::ChooseFolder() {
  const QString folder = m_chooseFolder(this);
  if (folder.isEmpty()) return;
  UsePhotos(CFindDefectsLogic::PhotosInFolder(FromQString(folder)));
}

void CFindDefectsDialog::UsePhotos(const std::vector<CString>& photos) {
  m_logic.SetPhotos(photos);
  m_chosen->setText(U("選んだ写真: %1 枚").arg(photos.size()));
  Find();
}

void CFindDefectsDialog::Find() {
  // The logic must have the current minimum before it searches; the spin box handler later
  // compares against this value.
  m_logic.SetMinPhotos(m_minPhotos->value());
  m_logic.Find();
  m_groups->clear();
  for (const GroupFindings& f : m_logic.Findings())
    m_groups->addItem(ToQString(f.group.RegisteredName()) + U("（写真 %1 枚、欠落画素 %2 個）")
                                                               .arg(f.photosUsed)
                                                               .arg(f.defects.size()));
  QString skipped;
  for (const CString& line : m_logic.SkippedLines()) skipped += ToQString(line) + "\n";
  m_skipped->setPlainText(skipped);
  m_register->setEnabled(!m_logic.Findings().empty());
  ShowGroup(m_logic.SelectedGroup());
}

void CFindDefectsDialog::ShowGroup(int index) {
  // Find passes the group that is already selected, so only a different choice from the list
  // reaches SelectGroup. The summary is read after this, since it comes from the logic and not
  // from the index.
  if (index >= 0 && index != m_logic.SelectedGroup()) m_logic.SelectGroup(index);
  m_summary->setText(ToQString(m_logic.Summary()));
  if (index < 0 || index >= static_cast<int>(m_logic.Findings().size())) {
    // With no group to show, empty data makes paintEvent leave only the background instead of the
    // previous group's bars.
    m_histogram->SetData({}, 0);
    return;
  }
  const GroupFindings& f = m_logic.Findings()[static_cast<std::size_t>(index)];
  m_histogram->SetData(f.histogram, f.needed);
}

void CFindDefectsDialog::accept() {
  // If the logic does not accept, the dialog stays open with its findings.
  if (m_logic.Accept(m_merge->isChecked())) QDialog::accept();
}

// Escape and closing the window also arrive here, so the logic is told of every such cancel.
void CFindDefectsDialog::reject() {
  m_logic.Cancel();
  QDialog::reject();
}

// ---------------------------------------------------------------------------

COutlierHistogram::COutlierHistogram(QWidget* parent) : QWidget(parent) {
  setMinimumSize(240, 100);
}

void COutlierHistogram::SetData(const std::vector<std::uint32_t>& histogram, int needed) {
  m_histogram = histogram;
  m_needed = needed;
  update();
}

void COutlierHistogram::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  // Slot 0 is not drawn, so a histogram of 5 slots covers 4 photos. Empty data gives -1 and
  // returns below, before the maximum and the bar width are computed.
  const int photos = static_cast<int>(m_histogram.size()) - 1;
  if (photos < 1) return;
  constexpr int kLeft = 36, kBottom = 18, kTop = 6, kRight = 6;
  const int plotWidth = std::max(1, width() - kLeft - kRight);
  const int plotHeight = std::max(1, height() - kTop - kBottom);
  const std::uint32_t most = *std::max_element(m_histogram.begin() + 1, m_histogram.end());
  const double top = std::log10(std::max<std::uint32_t>(most, 1) + 1.0);
  // Adding 1 before the logarithm puts a count of 0 on the baseline. With a highest count of 99,
  // top is 2, so a count of 9 reaches half the plot height.
  auto y = [&](std::uint32_t count) {
    return kTop + plotHeight - static_cast<int>(plotHeight * std::log10(count + 1.0) / std::max(top, 1e-9));
  };
  const double barWidth = static_cast<double>(plotWidth) / photos;
  for (int k = 1; k <= photos; ++k) {
    // Both edges are computed from k, so rounding does not add up and neighbouring bars neither
    // overlap nor leave a gap. With a plot 318 wide and 4 photos, bar 2 covers x 115 to 194 and
    // bar 3 starts at 195.
    const int x0 = kLeft + static_cast<int>((k - 1) * barWidth);
    const int x1 = kLeft + static_cast<int>(k * barWidth) - 1;
    const QColor colour = k >= m_needed ? QColor(200, 40, 40) : QColor(150, 150, 150);
    painter.fillRect(QRect(QPoint(x0, y(m_histogram[static_cast<std::size_t>(k)])), QPoint(x1, kTop + plotHeight)),
                     colour);
  }
  painter.setPen(QPen(QColor(200, 0, 0), 1, Qt::DashLine));
  // Same formula as a bar's left edge, so the line stands just where the first red bar begins.
  const int needX = kLeft + static_cast<int>((m_needed - 1) * barWidth);
  painter.drawLine(needX, kTop, needX, kTop + plotHeight);
  painter.setPen(palette().text().color());
  painter.drawLine(kLeft, kTop + plotHeight, kLeft + plotWidth, kTop + plotHeight);
  painter.drawText(QRect(0, kTop, kLeft - 4, 14), Qt::AlignRight, QString::number(most));
  painter.drawText(QRect(0, kTop + plotHeight - 14, kLeft - 4, 14), Qt::AlignRight, "0");
  painter.drawText(QRect(kLeft, kTop + plotHeight + 2, plotWidth, 14), Qt::AlignLeft, "1");
  painter.drawText(QRect(kLeft, kTop + plotHeight + 2, plotWidth, 14), Qt::AlignRight,
                   QString::fromUtf8("%1 枚").arg(photos));
}
