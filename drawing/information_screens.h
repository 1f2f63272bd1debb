// The two screens shown before the drawing board, white on black, each closed with Return at
// a prompt: the notice (terms of use and how to thank the makers) and the instructions.
#pragma once

#include <string>
#include <string_view>

#include "drawing/cp437_text.h"

// What was typed at the last prompt, as one input item. Nothing reads it.
extern std::string return_line;

// The notice's own lines: its two title lines, then who made the game and where a thank-you
// goes. The makers' details are placeholders that reach no one and no account.
struct NoticeTexts {
    std::string_view title;       // row 1, 59 characters
    std::string_view terms;       // row 2, 50 characters
    std::string_view maker_name;  // rows 3 to 6 after 16 spaces
    std::string_view organisation;
    std::string_view web_address;
    std::string_view email_address;
    std::string_view account_number;  // row 12 after 16 spaces
    std::string_view payee_name;      // rows 13 to 15 after 20 spaces
    std::string_view payee_street;
    std::string_view payee_town;
    std::string_view iban;  // row 16 after "IBAN : "
    std::string_view bic;   // row 17 after "BIC code : "
};

inline constexpr NoticeTexts notice_texts = {
    .title = "DESSIN - un petit jeu pour dessiner au clavier, en couleurs"_cp437,
    .terms = "Ce jeu est gratuit : copiez-le et donnez-le à tous"_cp437,
    .maker_name = "Prénom NOM"_cp437,
    .organisation = "Association Exemple"_cp437,
    .web_address = "https://www.example.org"_cp437,
    .email_address = "contact@example.org"_cp437,
    .account_number = "00000 00000 00000000000 00"_cp437,
    .payee_name = "Association Exemple"_cp437,
    .payee_street = "1 rue de l'Exemple"_cp437,
    .payee_town = "00000 EXEMPLEVILLE"_cp437,
    .iban = "FR00 0000 0000 0000 0000 0000 000"_cp437,
    .bic = "00000000000"_cp437,
};

// Clears the screen, prints the notice, then waits for Return.
void show_notice();

// Clears the screen, prints the instructions ("MODE D'EMPLOI"), then waits for Return.
void show_instructions();

// Leaves an empty row, prints the prompt and reads a line into return_line.
void wait_for_return();
