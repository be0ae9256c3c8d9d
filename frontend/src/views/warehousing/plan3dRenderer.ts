// Draws a laid-out plan with three.js. Every solid is the one unit cube,
// scaled and placed, so a scene holds two geometries however many cells it
// has; materials are shared by colour. Drawing happens only when something
// changes (the camera moves, the view resizes, the scene changes).
import {
  AmbientLight,
  BoxGeometry,
  CanvasTexture,
  Color,
  DirectionalLight,
  EdgesGeometry,
  Group,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshLambertMaterial,
  PerspectiveCamera,
  Scene,
  Sprite,
  SpriteMaterial,
  SRGBColorSpace,
  WebGLRenderer,
  type Material,
  type Object3D,
  type Texture,
} from 'three'
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js'
import { planBlockColours, planCellColours, planMarkColours } from './plan3dColours'
import { cameraFor, cellMark, sceneLayout, type Box3D, type Point3D, type SceneLayout } from './plan3dLayout'
import type { PlanScene, PlanSceneCell } from './planScene'

/** How many of each thing the last scene drew. */
export interface PlanCounts {
  blocks: number
  shelves: number
  levels: number
  cells: number
  decors: number
  marked: number
  /** The cell the search stepped to, when drawn (else 0). */
  current: number
}

/** Above this many cells their faces carry no code (one texture per cell). */
const CELL_LABEL_LIMIT = 400

const RACK_COLOUR = '#7a8aa0'
const SLAB_COLOUR = '#b8c2cf'
const EDGE_COLOUR = '#606266'
const BACKGROUND = '#f5f7fa'

export interface PlanObjects {
  group: Group
  counts: PlanCounts
  layout: SceneLayout
  dispose(): void
}

/** Everything made for one scene, so that all of it can be let go at once. */
class Holdings {
  readonly cube = new BoxGeometry(1, 1, 1)
  readonly edges = new EdgesGeometry(this.cube)
  private readonly materials = new Map<string, Material>()
  private readonly own: (Material | Texture)[] = []

  solid(colour: string, opacity = 1): Material {
    const key = `solid ${colour} ${opacity}`
    let material = this.materials.get(key)
    if (!material) {
      material =
        opacity < 1
          ? new MeshLambertMaterial({ color: colour, transparent: true, opacity, depthWrite: false })
          : new MeshLambertMaterial({ color: colour })
      this.materials.set(key, material)
    }
    return material
  }

  line(colour: string): Material {
    const key = `line ${colour}`
    let material = this.materials.get(key)
    if (!material) {
      material = new LineBasicMaterial({ color: colour })
      this.materials.set(key, material)
    }
    return material
  }

  keep<T extends Material | Texture>(thing: T): T {
    this.own.push(thing)
    return thing
  }

  dispose(): void {
    for (const m of this.materials.values()) m.dispose()
    for (const thing of this.own) thing.dispose()
    this.materials.clear()
    this.own.length = 0
    this.edges.dispose()
    this.cube.dispose()
  }
}

function place(object: Object3D, box: Box3D): void {
  object.position.set(box.x, box.y, box.z)
  object.scale.set(box.w, box.h, box.d)
  object.rotation.y = box.turn
}

function solidBox(hold: Holdings, box: Box3D, material: Material | Material[], edged: boolean): Object3D[] {
  const mesh = new Mesh(hold.cube, material)
  place(mesh, box)
  if (!edged) return [mesh]
  const edges = new LineSegments(hold.edges, hold.line(EDGE_COLOUR))
  place(edges, box)
  return [mesh, edges]
}

/** A canvas with text drawn by `paint`, or null where the page cannot draw in 2-D. */
function textCanvas(
  width: number,
  height: number,
  paint: (g: CanvasRenderingContext2D) => void,
): HTMLCanvasElement | null {
  const canvas = document.createElement('canvas')
  canvas.width = width
  canvas.height = height
  const g = canvas.getContext('2d')
  if (!g) return null
  paint(g)
  return canvas
}

const FONT = '"Noto Sans CJK SC", "Droid Sans Fallback", "Microsoft YaHei", sans-serif'

function texture(hold: Holdings, canvas: HTMLCanvasElement): Texture {
  const map = hold.keep(new CanvasTexture(canvas))
  map.colorSpace = SRGBColorSpace
  map.anisotropy = 4
  return map
}

/** A caption that always faces the viewer, `height` units tall, its bottom centre at `at`. */
function caption(hold: Holdings, text: string, at: Point3D, height: number, background: string): Sprite | null {
  const px = 48
  const measure = textCanvas(1, 1, () => undefined)?.getContext('2d')
  if (!measure) return null
  measure.font = `${px}px ${FONT}`
  const width = Math.ceil(measure.measureText(text).width) + px
  const canvas = textCanvas(width, px * 1.5, (g) => {
    g.fillStyle = background
    g.fillRect(0, 0, width, px * 1.5)
    g.font = `${px}px ${FONT}`
    g.fillStyle = '#303133'
    g.textAlign = 'center'
    g.textBaseline = 'middle'
    g.fillText(text, width / 2, px * 0.78)
  })
  if (!canvas) return null
  // Captions stay readable in front of whatever stands between them and the viewer.
  const sprite = new Sprite(hold.keep(new SpriteMaterial({ map: texture(hold, canvas), depthTest: false })))
  sprite.renderOrder = 2
  sprite.center.set(0.5, 0)
  sprite.position.set(at.x, at.y, at.z)
  sprite.scale.set((height * width) / (px * 1.5), height, 1)
  return sprite
}

/** The face of a cell with its code, and its quantity when it holds stock. */
function cellFace(hold: Holdings, cell: PlanSceneCell, colour: string): Material | null {
  const canvas = textCanvas(128, 96, (g) => {
    g.fillStyle = colour
    g.fillRect(0, 0, 128, 96)
    g.fillStyle = cell.state === 'stocked' || cell.state === 'bound' ? '#ffffff' : '#303133'
    g.textAlign = 'center'
    g.textBaseline = 'middle'
    g.font = `bold 26px ${FONT}`
    g.fillText(cell.label, 64, cell.qty > 0 ? 32 : 48, 124)
    if (cell.qty > 0) {
      g.font = `24px ${FONT}`
      g.fillText(`×${cell.qty}`, 64, 68, 124)
    }
  })
  if (!canvas) return null
  return hold.keep(new MeshLambertMaterial({ map: texture(hold, canvas) }))
}

/** Builds the objects of one scene. */
export function buildPlanObjects(scene: PlanScene): PlanObjects {
  const layout = sceneLayout(scene)
  const hold = new Holdings()
  const group = new Group()
  const counts: PlanCounts = { blocks: 0, shelves: 0, levels: 0, cells: 0, decors: 0, marked: 0, current: 0 }
  const labelled = layout.cellCount <= CELL_LABEL_LIMIT

  for (const b of layout.blocks) {
    const colour = planBlockColours[b.block.kind]
    group.add(...solidBox(hold, b.floor, hold.solid(colour), true))
    const label = caption(hold, b.block.label, b.labelAt, 30, '#ffffffcc')
    if (label) group.add(label)
    counts.blocks++
  }

  for (const s of layout.shelves) {
    for (const post of s.posts) group.add(...solidBox(hold, post, hold.solid(RACK_COLOUR), false))
    for (const level of s.levels) {
      group.add(...solidBox(hold, level.slab, hold.solid(SLAB_COLOUR), true))
      counts.levels++
      for (const { cell, box } of level.cells) {
        const colour = planCellColours[cell.state]
        const side = hold.solid(colour)
        const face = labelled ? cellFace(hold, cell, colour) : null
        // Faces of the unit cube: +x, -x, +y, -y, +z (front), -z (back).
        const material = face ? [side, side, side, side, face, face] : side
        const [mesh, edges] = solidBox(hold, box, material, true)
        mesh.userData.cellId = cell.id
        group.add(mesh, edges)
        counts.cells++
        const mark = cellMark(scene, cell.id)
        if (mark !== 'none') {
          const halo = { ...box, w: box.w + 4, h: box.h + 4, d: box.d + 4 }
          const highlight = new Mesh(hold.cube, hold.solid(planMarkColours[mark], mark === 'current' ? 0.5 : 0.45))
          place(highlight, halo)
          highlight.renderOrder = 1
          const outline = new LineSegments(hold.edges, hold.line(planMarkColours[mark]))
          place(outline, halo)
          group.add(highlight, outline)
          counts.marked++
          if (mark === 'current') counts.current = cell.id
        }
      }
    }
    const label = caption(hold, s.shelf.label, s.labelAt, 22, '#ffffffdd')
    if (label) group.add(label)
    counts.shelves++
  }

  for (const d of layout.decors) {
    for (const part of d.parts) group.add(...solidBox(hold, part.box, hold.solid(part.colour, part.opacity), true))
    counts.decors++
  }

  return { group, counts, layout, dispose: () => hold.dispose() }
}

/** Whether two extents are the same (then a new scene keeps the user's camera). */
function sameBounds(a: SceneLayout['bounds'] | null, b: SceneLayout['bounds']): boolean {
  if (!a) return false
  return (['min', 'max'] as const).every((k) => a[k].x === b[k].x && a[k].y === b[k].y && a[k].z === b[k].z)
}

/** A 3-D view on a canvas whose WebGL 2 context the caller has already made. */
export class PlanViewer {
  private readonly renderer: WebGLRenderer
  private readonly world = new Scene()
  private readonly camera = new PerspectiveCamera(45, 1, 1, 20000)
  private readonly controls: OrbitControls
  private objects: PlanObjects | null = null
  private frame = 0
  private width = 1
  private height = 1
  private fitted: SceneLayout['bounds'] | null = null
  private readonly draw = () => this.requestDraw()

  constructor(
    canvas: HTMLCanvasElement,
    private readonly gl: WebGL2RenderingContext,
    private readonly drawn: () => void = () => undefined,
  ) {
    this.renderer = new WebGLRenderer({ canvas, context: gl, antialias: true })
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2))
    this.renderer.setClearColor(BACKGROUND)
    this.world.background = new Color(BACKGROUND)
    this.world.add(new AmbientLight('#ffffff', 1.8))
    const sun = new DirectionalLight('#ffffff', 1.6)
    sun.position.set(0.5, 1, 0.8)
    this.world.add(sun)
    this.controls = new OrbitControls(this.camera, canvas)
    this.controls.screenSpacePanning = true
    this.controls.maxPolarAngle = Math.PI / 2 - 0.02
    this.controls.addEventListener('change', this.draw)
  }

  /** Replaces what is drawn; the camera moves only when the scene's extent changes. */
  setScene(scene: PlanScene): PlanCounts {
    const next = buildPlanObjects(scene)
    if (this.objects) {
      this.world.remove(this.objects.group)
      this.objects.dispose()
    }
    this.objects = next
    this.world.add(next.group)
    if (!sameBounds(this.fitted, next.layout.bounds)) this.fit()
    this.requestDraw()
    return next.counts
  }

  /** Shows the whole scene again. */
  fit(): void {
    if (!this.objects) return
    const bounds = this.objects.layout.bounds
    const { position, target } = cameraFor(bounds, this.camera.fov, this.width / this.height)
    const distance = Math.hypot(position.x - target.x, position.y - target.y, position.z - target.z)
    this.camera.near = Math.max(distance / 1000, 0.1)
    this.camera.far = distance * 10
    this.camera.position.set(position.x, position.y, position.z)
    this.camera.updateProjectionMatrix()
    this.controls.target.set(target.x, target.y, target.z)
    this.controls.maxDistance = distance * 4
    this.controls.minDistance = 20
    this.controls.update()
    this.fitted = bounds
    this.requestDraw()
  }

  resize(width: number, height: number): void {
    if (width <= 0 || height <= 0) return
    this.width = width
    this.height = height
    this.renderer.setSize(width, height, false)
    this.camera.aspect = width / height
    this.camera.updateProjectionMatrix()
    this.requestDraw()
  }

  /** Draws once on the next frame, however many changes come before it. */
  requestDraw(): void {
    if (this.frame) return
    this.frame = requestAnimationFrame(() => {
      this.frame = 0
      this.renderer.render(this.world, this.camera)
      this.drawn()
    })
  }

  dispose(): void {
    if (this.frame) cancelAnimationFrame(this.frame)
    this.frame = 0
    this.controls.removeEventListener('change', this.draw)
    this.controls.dispose()
    if (this.objects) {
      this.world.remove(this.objects.group)
      this.objects.dispose()
      this.objects = null
    }
    this.renderer.dispose()
    // Let the context go now rather than when the canvas is collected: a page
    // may hold only a few WebGL contexts at once.
    this.gl.getExtension('WEBGL_lose_context')?.loseContext()
  }
}
