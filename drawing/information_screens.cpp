/*
 * Prints the notice and the instructions as rows of code page 437 text converted while compiling.
 * Each screen ends with a prompt that waits for a line of input. Length checks at compile time
 * keep every row within the 80 columns, so no row wraps except where intended. The row numbers
 * noted in NoticeTexts follow from the order of the print calls and the blank line ends in
 * show_notice.
 */
#include "drawing/information_screens.h"

#include <array>

#include "drawing/drawing_board.h"
#include "screen/screen.h"

std::string return_line;

namespace {

constexpr std::string_view prompt = "pressez <RETURN> pour continuer"_cp437;

// These lengths match the character counts noted in NoticeTexts, so changing either text without
// updating the count stops the build.
static_assert(notice_texts.title.size() == 59);
static_assert(notice_texts.terms.size() == 50);

// The blanks placed before the makers' details and before the payee's lines.
constexpr int details_indent = 16;
constexpr int payee_indent = 20;

constexpr std::string_view thanks_request =
    "Si vous êtes content de ce programme, merci de nous le faire savoir,"_cp437;
constexpr std::string_view thanks_amount = "notamment en versant 1 EURO"_cp437;
constexpr std::string_view by_transfer = "         soit par virement bancaire au compte"_cp437;
constexpr std::string_view iban_label = "IBAN : "_cp437;
constexpr std::string_view bic_label = "BIC code : "_cp437;
constexpr std::string_view by_post =
    "         soit par mandat postal, chèque, lettre... à la même adresse"_cp437;

constexpr std::string_view instructions_title = "MODE D'EMPLOI"_cp437;
constexpr std::string_view arrows_before = "Les touches de direction <"_cp437;
constexpr char arrow_up = 24;
constexpr char arrow_down = 25;
constexpr char arrow_right = 26;
constexpr char arrow_left = escape_character;  // the same code draws the left arrow
constexpr std::string_view arrows_after = "> déplacent le crayon"_cp437;
constexpr std::string_view space_bar_start =
    "La barre d'espacement lève et abaisse le crayon (y penser quand rien"_cp437;
constexpr std::string_view space_bar_end = " ne va plus)"_cp437;
constexpr std::string_view colours_title = "Pour changer de couleur, utilisez les touches"_cp437;
constexpr std::array<std::string_view, 8> colour_rows = {
    "n    noir"_cp437,  "b    bleu"_cp437,  "v    vert"_cp437,  "c    cyan"_cp437,
    "r    rouge"_cp437, "m    mauve"_cp437, "j    jaune"_cp437, "w    blanc"_cp437,
};
constexpr std::string_view delete_row = "La touche <Delete> efface tout l'écran"_cp437;
constexpr std::string_view escape_row = "La touche <ESC> permet de quitter le jeu"_cp437;

static_assert(prompt.size() == 31);
static_assert(thanks_request.size() == 68 && thanks_amount.size() == 27 &&
              by_transfer.size() == 45 && by_post.size() == 68);
static_assert(instructions_title.size() == 13 && colours_title.size() == 45 &&
              delete_row.size() == 38 && escape_row.size() == 40);
// 26 characters, then the 4 arrow characters, then 21 characters make 51 columns, so row 3 fits in
// 80.
static_assert(arrows_before.size() + 4 + arrows_after.size() == 51);
// Row 4 fills the whole row, so its line end leaves the row under it empty.
static_assert(space_bar_start.size() == 68 && space_bar_end.size() == 12);
static_assert(space_bar_start.size() + space_bar_end.size() == board_columns);

void print_row(std::string_view text) {
    print_text(text);
    print_line_end();
}

// A row of the makers' details: blanks, then the text and what follows it.
void print_indented_row(int indent, std::string_view text, std::string_view value = {}) {
    // With no value the row is just the indent blanks and the text. The IBAN and BIC rows pass
    // their label as the text and the number as the value.
    print_row(std::string(indent, ' ').append(text).append(value));
}

void print_character(const char& code) {
    print_text(std::string_view(&code, 1));
}

}  // namespace

void show_notice() {
    clear_screen();
    print_row(notice_texts.title);
    print_row(notice_texts.terms);
    print_indented_row(details_indent, notice_texts.maker_name);
    print_indented_row(details_indent, notice_texts.organisation);
    print_indented_row(details_indent, notice_texts.web_address);
    print_indented_row(details_indent, notice_texts.email_address);
    // Two blank rows, so the thanks request starts on row 9 and the account number lands on row
    // 12.
    print_line_end();
    print_line_end();
    print_row(thanks_request);
    print_row(thanks_amount);
    print_row(by_transfer);
    print_indented_row(details_indent, notice_texts.account_number);
    print_indented_row(payee_indent, notice_texts.payee_name);
    print_indented_row(payee_indent, notice_texts.payee_street);
    print_indented_row(payee_indent, notice_texts.payee_town);
    print_indented_row(details_indent, iban_label, notice_texts.iban);
    print_indented_row(details_indent, bic_label, notice_texts.bic);
    // Row 18 is left blank, so the line about paying by post is row 19.
    print_line_end();
    print_row(by_post);
    print_line_end();
    wait_for_return();
}

void show_instructions() {
    clear_screen();
    print_row(instructions_title);
    print_line_end();
    print_text(arrows_before);
    print_character(arrow_up);
    print_character(arrow_down);
    print_character(arrow_right);
    // The four arrows fill the space between the < and the > of row 3.
    print_character(arrow_left);
    print_row(arrows_after);
    print_text(space_bar_start);
    print_row(space_bar_end);
    print_line_end();
    print_row(colours_title);
    // One row per colour letter, listed in the order of the colour numbers (0, then 9 to 15) that
    // act_on_character gives those letters.
    for (std::string_view row : colour_rows) print_row(row);
    print_line_end();
    print_row(delete_row);
    print_row(escape_row);
    wait_for_return();
}

void wait_for_return() {
    print_line_end();
    print_text(prompt);
    // Returns only once a line has been read, which is what holds each screen until Return is
    // pressed.
    read_line(return_line);
}
