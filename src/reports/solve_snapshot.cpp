/*
 * Saves the state of a model on construction and puts it back on destruction, so the object's
 * lifetime must enclose the solves whose effects are to be undone. Names and cell values are read
 * from the sheet, while the result buffers change owner: they belong to the snapshot until
 * RestoreContext hands them back. RestoreNames and RestoreValues leave the saved data intact and
 * can be called early or repeatedly; the context is restored once.
 */
#include "reports/solve_snapshot.h"

#include <utility>

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_names.h"
#include "modelformat/model_format.h"
#include "modelformat/names_updater.h"
#include "reports/report_frame.h"

namespace Ambrel::Reports {

SolveStateSnapshot::SolveStateSnapshot(Excel::CExcelWorksheet modelSheet, std::initializer_list<const wchar_t*> names)
    : m_modelSheet(std::move(modelSheet)) {
  Excel::CExcelNameCollection sheetNames = m_modelSheet.GetNames();
  for (const wchar_t* name : names) {
    SavedName saved;
    saved.name = name;
    Excel::CExcelName item;
    if (sheetNames.TryGetItem(name, item)) {
      saved.present = true;
      saved.refersTo = item.GetRefersTo();
    }
    m_names.push_back(saved);
  }
  // The variable blocks as the model names them now, area by area.
  for (int block = 0;; ++block) {
    const std::wstring blockName = ModelFormat::VariableBlockName(block);
    Excel::CExcelName item;
    if (!sheetNames.TryGetItem(blockName.c_str(), item)) break;
    CString refersTo = item.GetRefersTo();
    if (refersTo.Left(1) == L"=") refersTo = refersTo.Mid(1);
    // Value2 of a range with several areas covers only the first, so each area is saved with its
    // own values.
    Excel::CExcelRange areas = Excel::g_excelApp.GetRange(refersTo.GetString()).GetAreas();
    const LONG count = areas.GetCount();
    for (LONG k = 1; k <= count; ++k) {
      SavedArea area;
      area.range = areas.GetItem(static_cast<int>(k));
      area.values = area.range.GetValue2();
      m_areas.push_back(std::move(area));
    }
  }

  // The context comes last: if a call to Excel above throws, no destructor runs, and the buffers
  // are still with the context. The swaps leave it with the empty initial members; statistics and
  // times are only copied.
  if (SolveContext* c = GetSolveContext()) {
    m_haveContext = true;
    std::swap(m_buffers, c->buffers);
    std::swap(m_bufferSizes, c->bufferSizes);
    std::swap(m_bufferKinds, c->bufferKinds);
    std::swap(m_savedValues, c->savedValues);
    std::swap(m_hasSavedValues, c->hasSavedValues);
    m_statistics = c->statistics;
    m_startTime = c->startTime;
    m_endTime = c->endTime;
    m_recordedObjective = c->recordedObjective;
  }
}

SolveStateSnapshot::~SolveStateSnapshot() {
  // Each step has its own try block, so a failure with the names doesn't keep the values or the
  // context from being restored.
  try {
    RestoreNames();
  } catch (...) {
  }
  try {
    RestoreValues();
  } catch (...) {
  }
  RestoreContext();
  for (SavedArea& area : m_areas) VariantClear(&area.values);
}

// Answers from the saved list, not from the sheet; a name that wasn't passed to the constructor
// gives false.
bool SolveStateSnapshot::HadName(const wchar_t* name) const {
  for (const SavedName& saved : m_names)
    if (saved.name == name) return saved.present;
  return false;
}

void SolveStateSnapshot::RestoreValues() {
  for (SavedArea& area : m_areas) area.range.PutValue2(area.values);
}

void SolveStateSnapshot::RestoreNames() {
  Excel::CExcelNameCollection sheetNames = m_modelSheet.GetNames();
  CExcelNamesUpdater updater(m_modelSheet, 0);
  for (const SavedName& saved : m_names) {
    Excel::CExcelName item;
    const bool present = sheetNames.TryGetItem(saved.name.GetString(), item);
    if (saved.present) {
      // Only names that differ are queued, so an unchanged model causes no write at all.
      if (!present || item.GetRefersTo() != saved.refersTo) updater.AddText(saved.name.GetString(), saved.refersTo.GetString());
    } else if (present) {
      updater.QueueDeleteName(saved.name.GetString());
    }
  }
  // A direct caller of RestoreNames sees this failure as an exception; the destructor swallows it.
  if (updater.GetQueueLength() > 0 && !updater.FlushNames())
    ThrowNamesNotWritten();
}

void SolveStateSnapshot::RestoreContext() {
  if (!m_haveContext) return;
  m_haveContext = false;
  SolveContext* c = GetSolveContext();
  if (!c) {
    // With no context left to take them, the buffers still belong to the snapshot and must be
    // freed here.
    for (void* b : m_buffers) FreeIfNotNull(b);
    return;
  }
  FreeResultBuffers(*c);  // what the report's own solves stored
  c->buffers = m_buffers;
  c->bufferSizes = m_bufferSizes;
  c->bufferKinds = m_bufferKinds;
  // The context owns the buffers again; clearing the pointers keeps the snapshot from holding them
  // as well.
  m_buffers.fill(nullptr);
  c->savedValues = std::move(m_savedValues);
  c->hasSavedValues = m_hasSavedValues;
  c->statistics = m_statistics;
  c->startTime = m_startTime;
  c->endTime = m_endTime;
  c->recordedObjective = m_recordedObjective;
}

}  // namespace Ambrel::Reports
