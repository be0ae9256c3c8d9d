#!/usr/bin/env python3
"""Writes the committed seed inputs of the fuzz targets into fuzz/seeds/.

The sealed-file seeds are sealed as the program seals a book: PBKDF2-HMAC-SHA256
(100,000 iterations) over the password "fuzz-seed" and a salt of 32 zero bytes,
then a 12-byte nonce, the AES-256-GCM ciphertext and the 16-byte tag. Run it
again only to change the seeds; the files are committed."""
import hashlib
import json
import os
import sqlite3
import tempfile

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def put(target, name, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(HERE, target, name), "wb") as f:
        f.write(data)


def seal(plain):
    key = hashlib.pbkdf2_hmac("sha256", b"fuzz-seed", bytes(32), 100_000, 32)
    nonce = bytes(range(12))
    return nonce + AESGCM(key).encrypt(nonce, plain, None)


def tiny_book():
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "b.db")
        db = sqlite3.connect(path)
        db.execute("CREATE TABLE product (id INTEGER PRIMARY KEY, name TEXT)")
        db.execute("INSERT INTO product (name) VALUES ('螺丝')")
        db.commit()
        db.close()
        with open(path, "rb") as f:
            return f.read()


def main():
    for t in ("binding_table", "sdk_line", "action_params", "sealed_file"):
        os.makedirs(os.path.join(HERE, t), exist_ok=True)

    put("sealed_file", "book", seal(tiny_book()))
    put("sealed_file", "empty_plain", seal(b""))
    put("sealed_file", "short", b"\x00" * 5)
    put("sealed_file", "no_tag", bytes(range(20)))
    put("sealed_file", "text", seal(b"SQLite format 3\x00" + b"x" * 100))

    line = lambda obj: json.dumps(obj, ensure_ascii=False)
    put("sdk_line", "ping", line({"id": "1", "action": "psi.ping"}))
    put("sdk_line", "sales_draft", line({"id": "2", "action": "psi.sales.draft.create", "payload": {
        "customer_name": "华东", "items": [{"product_name": "螺丝", "quantity": 2, "price": 1.5, "remark": ""}],
        "remark": "sdk"}}))
    put("sdk_line", "purchase_draft", line({"id": "3", "action": "psi.purchase.draft.create", "payload": {
        "supplier_id": 1, "items": [{"product_id": 1, "quantity": 1e308, "price": -0.0}]}}))
    put("sdk_line", "unknown", line({"id": "4", "action": "psi.none", "payload": None}))
    put("sdk_line", "not_object", "[1,2,3]")
    put("sdk_line", "bad_id", '{"id":5,"action":"psi.ping"}')

    put("action_params", "list", line({"search": "螺", "warehouse_id": 1, "page": 2, "size": 50, "only_stock": True}))
    put("action_params", "save", line({"items": [{"product_id": 1, "quantity": 2.5, "remark": "r"}],
                                       "ids": [1, 2, 3], "tags": ["a"], "extra": {"k": [1]}, "amount": 1e308,
                                       "ratio": 3.4e39, "partner_id": None, "head": {"product_id": 4.0}}))
    put("action_params", "wrong_types", line({"page": "2", "size": -1, "only_stock": 1, "ids": {}, "items": [1]}))
    put("action_params", "null", "null")
    put("action_params", "big_int", '{"warehouse_id": 9223372036854775808, "page": 2147483648}')

    call = lambda name, args: name + "\n" + line(args)
    put("binding_table", "list_orders", call("PsiListPurchaseOrders", [""]))
    put("binding_table", "save_purchase", call("PsiSavePurchaseOrder", [{
        "supplier_name": "供应商", "items": [{"product_id": 1, "quantity": 2, "price": 3.5}], "batches": None}]))
    put("binding_table", "approve_purchase", call("PsiApprovePurchaseOrder", [1]))
    put("binding_table", "save_sales", call("PsiSaveSalesOrder", [{
        "items": [{"product_id": 1, "quantity": 1, "price": 9}], "batches": None}]))
    put("binding_table", "payment", call("PsiAddPayment", [{"biz_type": "purchase", "order_id": 1, "amount": 1,
                                                          "pay_method": "cash"}]))
    put("binding_table", "stocktake", call("PsiSaveStockAdjust", [{"warehouse_id": 1, "items": [
        {"product_id": 1, "system_qty": 0, "actual_qty": 6, "cost_price": 2.5}], "batches": None}]))
    put("binding_table", "transfer", call("PsiSaveStockTransfer", [{"from_warehouse_id": 1, "to_warehouse_id": 2,
                                                                   "items": [{"product_id": 1, "quantity": 1}]}]))
    put("binding_table", "open_book", call("PsiOpenTenant", [1, ""]))
    put("binding_table", "stock_list", call("PsiGetSystemStock", [1, 1]))
    put("binding_table", "wrong_count", call("PsiApproveSalesOrder", [1, 2, 3]))
    put("binding_table", "module_action", call("PsiIndustryCall", ["general.list", "{\"search\": \"\"}"]))


if __name__ == "__main__":
    main()
