# Build settings: links to outside services and the authors shown in the program.
# Each is a cache variable, so a build can set its own with -D.
set(TAMSEL_GOOGLE_FORMS_URL "https://docs.google.com/forms/" CACHE STRING "Start page of Google Forms")
set(TAMSEL_GOOGLE_SHEETS_URL "https://docs.google.com/spreadsheets/" CACHE STRING "Start page of Google Sheets")
set(TAMSEL_TEMPLATE_FOLDER_URL "https://drive.google.com/drive/folders/tamsel-plantilla-formulario"
    CACHE STRING "Shared Google Drive folder holding the form template")
set(TAMSEL_EXAMPLE_CSV_URL
    "https://docs.google.com/spreadsheets/d/e/2PACX-tamsel-ejemplo/pub?gid=0&single=true&output=csv"
    CACHE STRING "Example link of a spreadsheet published as CSV")
set(TAMSEL_EXAMPLE_FORM_URL "https://docs.google.com/forms/d/e/tamsel-ejemplo/viewform"
    CACHE STRING "Example Google Forms questionnaire")
set(TAMSEL_EXAMPLE_SHEET_URL "https://docs.google.com/spreadsheets/d/tamsel-ejemplo/edit"
    CACHE STRING "Example response spreadsheet")
set(TAMSEL_CSV_URL_HINT "Ej: https://docs.google.com/spreadsheets/d/e/..." CACHE STRING "Hint of the sheet link field")
set(TAMSEL_AUTHORS "Grupo de Investigación Tamsel" CACHE STRING "Authors shown by the about screen, one per line, separated by ';'")
