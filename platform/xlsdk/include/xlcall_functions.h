// Function numbers of the C API, with the values the spreadsheet publishes. Included by xlcall.h.
//
// A number is a worksheet or macro-sheet function (xlf*), a command (xlc*: the xlCommand bit set)
// or one of the C API's own services (the xlSpecial bit set). xlIntl asks for the international
// (localised) form of a function; xlPrompt asks a command to show its dialog.
#pragma once

#define xlCommand 0x8000
#define xlSpecial 0x4000
#define xlIntl 0x2000
#define xlPrompt 0x1000

// ---- the C API's own services --------------------------------------------------------------------
#define xlFree (0 | xlSpecial)
#define xlStack (1 | xlSpecial)
#define xlCoerce (2 | xlSpecial)
#define xlSet (3 | xlSpecial)
#define xlSheetId (4 | xlSpecial)
#define xlSheetNm (5 | xlSpecial)
#define xlAbort (6 | xlSpecial)
#define xlGetInst (7 | xlSpecial)
#define xlGetHwnd (8 | xlSpecial)
#define xlGetName (9 | xlSpecial)
#define xlEnableXLMsgs (10 | xlSpecial)
#define xlDisableXLMsgs (11 | xlSpecial)
#define xlDefineBinaryName (12 | xlSpecial)
#define xlGetBinaryName (13 | xlSpecial)
#define xlGetFmlaInfo (14 | xlSpecial)
#define xlGetMouseInfo (15 | xlSpecial)
#define xlAsyncReturn (16 | xlSpecial)
#define xlEventRegister (17 | xlSpecial)
#define xlRunningOnCluster (18 | xlSpecial)
#define xlGetInstPtr (19 | xlSpecial)

// A user-defined function called by name: the first argument is the name or register id.
#define xlUDF 255

// ---- worksheet and macro-sheet functions -------------------------------------------------------
#define xlfCount 0
#define xlfIf 1
#define xlfIsna 2
#define xlfIserror 3
#define xlfSum 4
#define xlfAverage 5
#define xlfMin 6
#define xlfMax 7
#define xlfRow 8
#define xlfColumn 9
#define xlfNa 10
#define xlfStdev 12
#define xlfSin 15
#define xlfCos 16
#define xlfTan 17
#define xlfAtan 18
#define xlfPi 19
#define xlfSqrt 20
#define xlfExp 21
#define xlfLn 22
#define xlfLog10 23
#define xlfAbs 24
#define xlfInt 25
#define xlfSign 26
#define xlfRound 27
#define xlfLookup 28
#define xlfIndex 29
#define xlfMid 31
#define xlfLen 32
#define xlfValue 33
#define xlfTrue 34
#define xlfFalse 35
#define xlfAnd 36
#define xlfOr 37
#define xlfNot 38
#define xlfMod 39
#define xlfVar 46
#define xlfText 48
#define xlfRand 63
#define xlfMatch 64
#define xlfNow 74
#define xlfAreas 75
#define xlfRows 76
#define xlfColumns 77
#define xlfOffset 78
#define xlfAbsref 79
#define xlfTranspose 83
#define xlfSetName 88
#define xlfCaller 89
#define xlfDeref 90
#define xlfDocuments 93
#define xlfActiveCell 94
#define xlfSelection 95
#define xlfAtan2 97
#define xlfAsin 98
#define xlfAcos 99
#define xlfChoose 100
#define xlfHlookup 101
#define xlfVlookup 102
#define xlfGetFormula 106
#define xlfGetName 107
#define xlfLog 109
#define xlfLower 112
#define xlfUpper 113
#define xlfLeft 115
#define xlfRight 116
#define xlfTrim 118
#define xlfSubstitute 120
#define xlfNames 122
#define xlfIserr 126
#define xlfIstext 127
#define xlfIsnumber 128
#define xlfIsblank 129
#define xlfGetDef 145
#define xlfReftext 146
#define xlfTextref 147
#define xlfIndirect 148
#define xlfRegister 149
#define xlfCall 150
#define xlfMmult 165
#define xlfCounta 169
#define xlfProduct 183
#define xlfFact 184
#define xlfGetCell 185
#define xlfGetWorkspace 186
#define xlfGetWindow 187
#define xlfGetDocument 188
#define xlfTrunc 197
#define xlfUnregister 201
#define xlfRoundup 212
#define xlfRounddown 213
#define xlfToday 221
#define xlfMedian 227
#define xlfSumproduct 228
#define xlfVolatile 237
#define xlfFormulaConvert 241
#define xlfEvaluate 257
#define xlfRegisterId 267
#define xlfGetWorkbook 268
#define xlfFloor 285
#define xlfCeiling 288
#define xlfSumsq 321
#define xlfConcatenate 336
#define xlfPower 337
#define xlfSubtotal 344
#define xlfSumif 345
#define xlfCountif 346
#define xlfCountblank 347
// Text, information and arithmetic functions of the worksheet catalogue.
#define xlfRept 30
#define xlfSearch 82
#define xlfChar 111
#define xlfProper 114
#define xlfExact 117
#define xlfCode 121
#define xlfFind 124
#define xlfT 130
#define xlfN 131
#define xlfIsnontext 190
#define xlfIslogical 198
#define xlfCombin 276
#define xlfEven 279
#define xlfOdd 298
#define xlfAverageif 483

// ---- commands (refused outside the macro context) ----------------------------------------------
#define xlcRun (17 | xlCommand)
#define xlcCalculateNow (31 | xlCommand)
#define xlcCalculation (32 | xlCommand)
#define xlcDefineName (61 | xlCommand)
#define xlcSelect (109 | xlCommand)
#define xlcDeleteName (110 | xlCommand)
#define xlcMessage (122 | xlCommand)
#define xlcCalculateDocument (123 | xlCommand)
#define xlcSelectSpecial (132 | xlCommand)
#define xlcEcho (141 | xlCommand)
