// The Office and spreadsheet interfaces an add-in implements: the add-in connection interface
// IDTExtensibility2 and the event interfaces it sinks (application events, command-bar button events),
// with their published ids.
#pragma once

#include "ole/dispatch.h"

enum ext_ConnectMode {
  ext_cm_AfterStartup = 0,
  ext_cm_Startup = 1,
  ext_cm_External = 2,
  ext_cm_CommandLine = 3,
  ext_cm_Solution = 4,
  ext_cm_UISetup = 5,
};
enum ext_DisconnectMode {
  ext_dm_HostShutdown = 0,
  ext_dm_UserClosed = 1,
  ext_dm_UISetupComplete = 2,
  ext_dm_SolutionClosed = 3,
};

inline constexpr IID IID__IDTExtensibility2{0xB65AD801, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};
inline constexpr IID IID_IDTExtensibility2 = IID__IDTExtensibility2;

// A dual interface; its members' DISPIDs are 1 to 5 in this order.
struct IDTExtensibility2 : IDispatch {
  STDMETHOD(OnConnection)(IDispatch* application, ext_ConnectMode mode, IDispatch* addInInst, SAFEARRAY** custom) PURE;
  STDMETHOD(OnDisconnection)(ext_DisconnectMode mode, SAFEARRAY** custom) PURE;
  STDMETHOD(OnAddInsUpdate)(SAFEARRAY** custom) PURE;
  STDMETHOD(OnStartupComplete)(SAFEARRAY** custom) PURE;
  STDMETHOD(OnBeginShutdown)(SAFEARRAY** custom) PURE;

 protected:
  ~IDTExtensibility2() = default;
};
OLE_INTERFACE_IID(IDTExtensibility2, IID_IDTExtensibility2);
#define DISPID_IDTEXT_ONCONNECTION 1
#define DISPID_IDTEXT_ONDISCONNECTION 2
#define DISPID_IDTEXT_ONADDINSUPDATE 3
#define DISPID_IDTEXT_ONSTARTUPCOMPLETE 4
#define DISPID_IDTEXT_ONBEGINSHUTDOWN 5

// The spreadsheet application's event dispinterface (sheet arguments are the sheet's IDispatch,
// ranges the range's IDispatch, Cancel a VARIANT_BOOL by reference).
inline constexpr IID DIID_AppEvents{0x00024413, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
enum AppEventsDispId : DISPID {
  DISPID_APPEVENTS_WINDOWRESIZE = 0x612,          // (Wb, Wn)
  DISPID_APPEVENTS_WINDOWACTIVATE = 0x614,        // (Wb, Wn)
  DISPID_APPEVENTS_WINDOWDEACTIVATE = 0x615,      // (Wb, Wn)
  DISPID_APPEVENTS_SHEETSELECTIONCHANGE = 0x616,  // (Sh, Target)
  DISPID_APPEVENTS_SHEETBEFOREDOUBLECLICK = 0x617,  // (Sh, Target, Cancel)
  DISPID_APPEVENTS_SHEETBEFORERIGHTCLICK = 0x618,   // (Sh, Target, Cancel)
  DISPID_APPEVENTS_SHEETACTIVATE = 0x619,         // (Sh)
  DISPID_APPEVENTS_SHEETDEACTIVATE = 0x61A,       // (Sh)
  DISPID_APPEVENTS_SHEETCALCULATE = 0x61B,        // (Sh)
  DISPID_APPEVENTS_SHEETCHANGE = 0x61C,           // (Sh, Target)
  DISPID_APPEVENTS_NEWWORKBOOK = 0x61D,           // (Wb)
  DISPID_APPEVENTS_WORKBOOKOPEN = 0x61F,          // (Wb)
  DISPID_APPEVENTS_WORKBOOKACTIVATE = 0x620,      // (Wb)
  DISPID_APPEVENTS_WORKBOOKDEACTIVATE = 0x621,    // (Wb)
  DISPID_APPEVENTS_WORKBOOKBEFORECLOSE = 0x622,   // (Wb, Cancel)
  DISPID_APPEVENTS_WORKBOOKBEFORESAVE = 0x623,    // (Wb, SaveAsUI, Cancel)
  DISPID_APPEVENTS_WORKBOOKBEFOREPRINT = 0x624,   // (Wb, Cancel)
  DISPID_APPEVENTS_WORKBOOKNEWSHEET = 0x625,      // (Wb, Sh)
  DISPID_APPEVENTS_WORKBOOKADDININSTALL = 0x626,  // (Wb)
  DISPID_APPEVENTS_WORKBOOKADDINUNINSTALL = 0x627,  // (Wb)
};

// The command-bar button's event dispinterface: Click(Ctrl, CancelDefault by reference).
inline constexpr IID DIID__CommandBarButtonEvents{
    0x000C0351, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
#define DISPID_COMMANDBARBUTTONEVENTS_CLICK 1
