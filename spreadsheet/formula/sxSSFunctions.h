// Built-in functions of formulas: the handlers of the function table.
#pragma once

#include <string>

namespace pendrel {

// The handler type is only declared, so this header can be included without the handler's
// definition; code that calls a handler needs the full type.
class TsxSSFunctionHandler;

// Each handler pops its arguments from H's value stack, last argument first, and leaves one result
// on that stack. Errors are reported through H, and the pushed value is then 0 or empty text.
void fnABS(TsxSSFunctionHandler& H);
void fnACOS(TsxSSFunctionHandler& H);
void fnACOSH(TsxSSFunctionHandler& H);
void fnAND(TsxSSFunctionHandler& H);
void fnASIN(TsxSSFunctionHandler& H);
void fnASINH(TsxSSFunctionHandler& H);
void fnATAN(TsxSSFunctionHandler& H);
void fnATAN2(TsxSSFunctionHandler& H);
void fnATANH(TsxSSFunctionHandler& H);
void fnAVERAGE(TsxSSFunctionHandler& H);
void fnAVERAGEA(TsxSSFunctionHandler& H);
void fnCOS(TsxSSFunctionHandler& H);
void fnCOSH(TsxSSFunctionHandler& H);
void fnCOUNT(TsxSSFunctionHandler& H);
void fnCOUNTA(TsxSSFunctionHandler& H);
void fnCOUNTBLANK(TsxSSFunctionHandler& H);
// Takes exactly two arguments, a range and a criterion; the criterion text may start with "<",
// "<=", ">" or ">=".
void fnCOUNTIF(TsxSSFunctionHandler& H);
void fnDATE(TsxSSFunctionHandler& H);
void fnDAY(TsxSSFunctionHandler& H);
void fnDOLLAR(TsxSSFunctionHandler& H);
void fnEXP(TsxSSFunctionHandler& H);
void fnFACT(TsxSSFunctionHandler& H);
void fnINT(TsxSSFunctionHandler& H);
void fnIF(TsxSSFunctionHandler& H);
void fnLN(TsxSSFunctionHandler& H);
void fnLOG(TsxSSFunctionHandler& H);
void fnLOG10(TsxSSFunctionHandler& H);
void fnMAX(TsxSSFunctionHandler& H);
void fnMIN(TsxSSFunctionHandler& H);
void fnMOD(TsxSSFunctionHandler& H);
void fnMONTH(TsxSSFunctionHandler& H);
void fnNOT(TsxSSFunctionHandler& H);
void fnNOW(TsxSSFunctionHandler& H);
void fnODD(TsxSSFunctionHandler& H);
void fnOR(TsxSSFunctionHandler& H);
void fnPI(TsxSSFunctionHandler& H);
void fnPOWER(TsxSSFunctionHandler& H);
void fnRADIANS(TsxSSFunctionHandler& H);
void fnRAND(TsxSSFunctionHandler& H);
void fnROUND(TsxSSFunctionHandler& H);
void fnROUNDDOWN(TsxSSFunctionHandler& H);
void fnROUNDUP(TsxSSFunctionHandler& H);
void fnSIGN(TsxSSFunctionHandler& H);
void fnSIN(TsxSSFunctionHandler& H);
void fnSINH(TsxSSFunctionHandler& H);
void fnSQRT(TsxSSFunctionHandler& H);
void fnSUM(TsxSSFunctionHandler& H);
void fnSUMSQ(TsxSSFunctionHandler& H);
void fnTAN(TsxSSFunctionHandler& H);
void fnTANH(TsxSSFunctionHandler& H);
void fnTIME(TsxSSFunctionHandler& H);
void fnTODAY(TsxSSFunctionHandler& H);
void fnTRUNC(TsxSSFunctionHandler& H);
void fnYEAR(TsxSSFunctionHandler& H);
void fnWEEKDAY(TsxSSFunctionHandler& H);
void fnFALSE(TsxSSFunctionHandler& H);
void fnTRUE(TsxSSFunctionHandler& H);
void fnTRIM(TsxSSFunctionHandler& H);
void fnEVEN(TsxSSFunctionHandler& H);
void fnCEILING(TsxSSFunctionHandler& H);
void fnFLOOR(TsxSSFunctionHandler& H);
// The order of the joined texts follows the reverse of the handler's text walk.
void fnCONCATENATE(TsxSSFunctionHandler& H);
void fnDEGREES(TsxSSFunctionHandler& H);
void fnFIXED(TsxSSFunctionHandler& H);
void fnHOUR(TsxSSFunctionHandler& H);
void fnMINUTE(TsxSSFunctionHandler& H);
void fnSECOND(TsxSSFunctionHandler& H);
void fnISLOGICAL(TsxSSFunctionHandler& H);
void fnISERR(TsxSSFunctionHandler& H);
void fnISERROR(TsxSSFunctionHandler& H);
void fnISNONTEXT(TsxSSFunctionHandler& H);
void fnISBLANK(TsxSSFunctionHandler& H);
void fnISNA(TsxSSFunctionHandler& H);
void fnISNUMBER(TsxSSFunctionHandler& H);
void fnISTEXT(TsxSSFunctionHandler& H);
void fnLEN(TsxSSFunctionHandler& H);
// Takes the text and an optional count; a negative count sets errValue. RIGHT takes the same
// arguments.
void fnLEFT(TsxSSFunctionHandler& H);
void fnRIGHT(TsxSSFunctionHandler& H);
void fnMID(TsxSSFunctionHandler& H);
void fnLOWER(TsxSSFunctionHandler& H);
void fnUPPER(TsxSSFunctionHandler& H);

// Helpers shared with tests: day serials from 30 December 1899, money text of the locale.
bool SerialInCalendar(double Serial);
// Rounds halves away from zero, clamps Decimals to 0..15, groups thousands and separates decimals
// with the current locale's characters. Returns empty text if the number cannot be formatted.
std::string MoneyText(double Value, int Decimals);

} // namespace pendrel
