// Runs inside the first of two POS windows of the desktop POS test
// (desktop_pos.sh): waits for the sale screen, parks a cart in the page's
// local storage as the held-order list does, and quits the window, so that
// the second window can show that parked carts outlive the process. Steps go
// to the program's error output through DiagNote ("[note] park ...").
(() => {
  if (window.top !== window) return
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))
  const note = (text) => window.__psiCall('DiagNote', `park ${text}`)

  async function run() {
    for (let i = 0; !(typeof window.__psiCall === 'function' && document.querySelector('[data-testid="pos-page"]')); i++) {
      if (i > 300) throw new Error('timed out waiting for the sale screen')
      await sleep(100)
    }
    const line = { product_id: 1, product_name: '桌面样品', product_code: '', unit: '个', quantity: 1, price: 1, amount: 1, manual_price: false }
    const held = [{ id: '1', name: '桌面挂单', cart: [line], customerId: 0, discountAmount: '', orderRemark: '', salesmen: [], cartBatches: {}, vipMember: null, ts: 1 }]
    localStorage.setItem('psi_pos_held_orders', JSON.stringify(held))
    await note('stored')
    await window.__psiCall('Quit')
  }

  run().catch((error) => note(`FAIL ${error?.message ?? error}`))
})()
