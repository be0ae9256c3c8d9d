#pragma once
// Longer words holding a record's name, and a record that is no answer.
struct StockAnswers;
struct StockPage;
int stock_answer_count;
