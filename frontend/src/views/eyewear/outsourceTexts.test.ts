// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { OutsourceRecord } from '../../api/eyewear'
import {
  newPackage,
  newShipment,
  packageContentPlaceholder,
  packageToSave,
  qcResults,
  shipmentStatusLabel,
  shipmentToSave,
  shipmentTone,
} from './outsourceTexts'

describe('shipment texts', () => {
  it.each([
    ['sent', '已发出', 'warn'],
    ['in_transit', '运输中', 'warn'],
    ['received', '已收件', 'good'],
    ['qc_pass', '质检通过', 'good'],
    ['qc_fail', '质检不合格', 'bad'],
    ['returned_to_shop', 'returned_to_shop', 'muted'],
    ['', '', 'muted'],
  ])('status %s shows %s', (status, label, tone) => {
    expect(shipmentStatusLabel(status)).toBe(label)
    expect(shipmentTone(status)).toBe(tone)
  })

  it('offers the four quality-check results, not checked first', () => {
    expect(qcResults.map((q) => [q.value, q.label])).toEqual([
      ['', '待质检'],
      ['pass', '通过'],
      ['fail', '不合格'],
      ['rework', '返工'],
    ])
  })

  it.each([
    [new Date(2026, 0, 1, 0, 5), '2026-01-01'],
    [new Date(2025, 11, 31, 23, 59), '2025-12-31'],
  ])('a new shipment made at %s is sent on %s', (now, day) => {
    expect(newShipment(now)).toEqual({
      id: 0,
      processing_order_id: 0,
      factory_name: '',
      send_date: day,
      send_express: '',
      send_tracking_no: '',
      receive_date: '',
      receive_express: '',
      receive_tracking_no: '',
      outsource_cost: 0,
      qc_result: '',
      status: 'sent',
    })
  })

  it.each([
    ['emptied fields', { processing_order_id: '', outsource_cost: '' }, [0, 0]],
    ['typed numbers', { processing_order_id: 12, outsource_cost: 35.5 }, [12, 35.5]],
    ['texts of numbers', { processing_order_id: '7', outsource_cost: '80.25' }, [7, 80.25]],
  ])('a save sends %s as numbers and keeps every other key', (_, fields, [orderId, cost]) => {
    const listed = {
      ...newShipment(new Date(2026, 3, 2)),
      id: 4,
      receive_express: '顺丰',
      receive_tracking_no: 'SF200',
      status: 'received',
      created_at: '2026-04-02 10:00:00',
      ...fields,
    } as unknown as OutsourceRecord
    const sent = shipmentToSave(listed)
    expect(sent).toEqual({ ...listed, processing_order_id: orderId, outsource_cost: cost })
  })
})

describe('package texts', () => {
  it('suggests a frame and a lens as compact JSON', () => {
    expect(packageContentPlaceholder).toBe('[{"type":"frame","desc":"指定镜架"},{"type":"lens","desc":"1.60非球面"}]')
  })

  it('starts a new package empty with an empty content list', () => {
    expect(newPackage()).toEqual({
      id: 0,
      name: '',
      description: '',
      items_config: '[]',
      original_price: 0,
      package_price: 0,
    })
  })

  it.each([
    [{ original_price: '', package_price: '' }, [0, 0]],
    [{ original_price: 1280, package_price: '899.5' }, [1280, 899.5]],
  ])('a save sends the prices %j as numbers', (prices, [original, price]) => {
    const record = { ...newPackage(), id: 3, name: '学生套餐', items_config: 'not json', ...prices }
    expect(packageToSave(record as never)).toEqual({
      ...record,
      original_price: original,
      package_price: price,
    })
  })
})
