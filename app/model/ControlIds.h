/*
 * Gives the window's operable and changing controls distinct numbers, by which the control table,
 * the tab order and the model's int id parameters refer to them.
 */
#pragma once

// The IDs of the window's controls. In the Qt view each control carries its ID as the
// dynamic property CONTROL_ID_PROPERTY.
inline constexpr const char* CONTROL_ID_PROPERTY = "controlId";

constexpr int IDC_SELECT_TABLE_FILE = 1000;
constexpr int IDC_STATIC_TABLE_FILE = 1002;
constexpr int IDC_VERIFY = 1003;
constexpr int IDC_COMBO_PORT = 1004;
constexpr int IDC_COMBO_BAUD = 1005;
constexpr int IDC_RADIO_UART = 1006;
constexpr int IDC_RADIO_USB = 1007;
constexpr int IDC_STATIC_RESULT = 1008;
constexpr int IDC_PROGRESS = 1009;
constexpr int IDC_DUMP = 1010;
constexpr int IDC_CHANGE_NAME = 1015;
constexpr int IDC_READ_E2PROM = 1016;
constexpr int IDC_WRITE_E2PROM = 1017;
constexpr int IDC_WRITE_TABLE = 1018;
constexpr int IDC_BACK_DEFAULT_512 = 1019;
constexpr int IDC_BACK_DEFAULT_1024 = 1020;
constexpr int IDC_READ_MEMORY = 1021;
constexpr int IDC_WRITE_MEMORY = 1023;
// At 1024 the name field sits just below HEX_FILTER_FIRST_ID, so IsHexFilteredId lets it take
// characters that are no hex digits.
constexpr int IDC_EDIT_NAME = 1024;
constexpr int IDC_EDIT_READ_E2PROM_ADDR = 1025;
constexpr int IDC_EDIT_READ_E2PROM_LEN = 1026;
constexpr int IDC_EDIT_WRITE_E2PROM_ADDR = 1027;
constexpr int IDC_EDIT_WRITE_E2PROM_LEN = 1028;
constexpr int IDC_EDIT_WRITE_E2PROM_DATA = 1029;
constexpr int IDC_EDIT_READ_MEM_ADDR = 1030;
constexpr int IDC_EDIT_READ_MEM_LEN = 1031;
constexpr int IDC_EDIT_WRITE_MEM_ADDR = 1032;
constexpr int IDC_EDIT_WRITE_MEM_LEN = 1033;
constexpr int IDC_EDIT_WRITE_MEM_DATA = 1034;
constexpr int IDC_CLEAR_LOWER_3K = 1036;
constexpr int IDC_COMBO_E2PROM_SIZE = 1038;
constexpr int IDC_EDIT_READ_E2PROM_DATA = 1045;
// Equals HEX_FILTER_LAST_ID. A new field numbered inside 1025 to 1046 gets the hex filter, and one
// numbered above 1046 escapes it unless that bound moves too.
constexpr int IDC_EDIT_READ_MEM_DATA = 1046;
