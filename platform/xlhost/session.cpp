// One run of xlhost (see session.h).
#include "session.h"

#include <filesystem>
#include <iostream>

#include "host_error.h"
#include "sheet/locale_data.h"
#include "sheet/xlsx.h"
#include "win32/module.h"
#include "win32/testing.h"

namespace xlhost {

Session::Session(const HostOptions& options) : options_(options), app_(std::make_unique<sheet::Application>()) {
  sheet::International& intl = app_->international;
  if (options.language) {
    intl.language = *options.language;
    sheet::InternationalSeparators seps = sheet::DefaultSeparators(*options.language);
    intl.decimalSeparator = seps.decimal;
    intl.thousandsSeparator = seps.thousands;
    intl.listSeparator = seps.list;
  }
  if (options.decimal) {
    intl.decimalSeparator = *options.decimal;
    if (intl.thousandsSeparator == *options.decimal) intl.thousandsSeparator = *options.decimal == L',' ? L'.' : L',';
  }
  if (options.listSeparator) intl.listSeparator = *options.listSeparator;
  if (intl.listSeparator == intl.decimalSeparator)
    throw UsageError("the list separator and the decimal separator must differ");
  // The add-in reads the user's locale from the Win32 stand-in: it sees the same settings.
  win32::LocaleSettings locale;
  locale.decimalSeparator = intl.decimalSeparator;
  locale.listSeparator = intl.listSeparator;
  locale.thousandSeparator = intl.thousandsSeparator;
  locale.languageId = intl.language;
  win32::SetLocaleSettings(locale);
}

Session::~Session() {
  if (book_) sheet::xlsx::ForgetWorkbook(*book_);
}

sheet::Workbook& Session::Open(const std::wstring& path) {
  sheet::xlsx::LoadResult r = sheet::xlsx::LoadWorkbook(*app_, path);
  if (!r) throw HostError(Narrow(r.error));
  for (const auto& issue : r.issues) std::cerr << "xlhost: warning: " << Narrow(issue.Describe()) << "\n";
  book_ = r.book;
  if (options_.sheet) {
    sheet::Sheet* s = book_->FindSheet(*options_.sheet);
    if (!s) throw HostError("no sheet \"" + Narrow(*options_.sheet) + "\" in " + Narrow(book_->name()));
    book_->Activate(*s);
  }
  return *book_;
}

sheet::Workbook& Session::book() {
  if (!book_) throw HostError("no workbook is open");
  return *book_;
}

sheet::Sheet& Session::activeSheet() {
  sheet::Sheet* s = book().activeSheet();
  if (!s) throw HostError("the workbook has no active sheet");
  return *s;
}

void Session::SaveIfAsked() {
  if (!options_.save) return;
  sheet::xlsx::SaveResult r = sheet::xlsx::SaveWorkbook(book(), *options_.save);
  if (!r) throw HostError(Narrow(r.error));
}

void RegisterHostModule() {
  static const WIN32_MODULE_DESCRIPTOR kHost{nullptr, nullptr, 0, nullptr, 0};
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  Win32RegisterHostModule(ec ? L"xlhost" : Widen(self.string()).c_str(), &kHost);
}

}  // namespace xlhost
